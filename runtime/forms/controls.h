// The controls of the form runtime: what a window's code reads, writes and handles, one kind a
// file under controls/ (what every control has is controls/control.h). A window includes this.
//
// Every place and size is in twips (15 to a logical pixel). A control keeps the twips value the
// program set and gives its widget the rounded pixel value, so a program reads back what it wrote.
// Handlers are plain callables; the runtime calls them one at a time, and a RuntimeError that
// escapes a handler started by the user is reported in a message box instead of ending the program.
#pragma once

#include "runtime/forms/controls/check_box.h"
#include "runtime/forms/controls/command_button.h"
#include "runtime/forms/controls/control.h"
#include "runtime/forms/controls/frame.h"
#include "runtime/forms/controls/label.h"
#include "runtime/forms/controls/list_box.h"
#include "runtime/forms/controls/menu_item.h"
#include "runtime/forms/controls/option_button.h"
#include "runtime/forms/controls/picture_box.h"
#include "runtime/forms/controls/text_box.h"
#include "runtime/forms/controls/timer.h"
