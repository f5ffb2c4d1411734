// The layout of keymaps made from the system's keyboard descriptions (xkb-data).
#include "runtime/platform/keymap.h"

#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

namespace rt::platform {
namespace {

TEST(Keymap, TheLayoutOfEachGroupComesFromItsOwnSymbols) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  ASSERT_NE(context, nullptr);
  struct Case {
    const char* model;
    const char* layouts;
    const char* variants;
    quint32 group;
    KeyLayout layout;
  };
  const Case cases[] = {
      {"jp106", "jp", "", 0, KeyLayout::Japanese},
      {"pc105", "jp", "", 0, KeyLayout::Japanese},      // the symbols count, not the model
      {"pc105", "jp", "kana", 0, KeyLayout::Japanese},  // kana on every key, and ろ and ¥
      {"jp106", "jp", "OADG109A", 0, KeyLayout::Japanese},
      {"pc105", "us", "", 0, KeyLayout::Us},
      {"pc105", "us,jp", ",", 0, KeyLayout::Us},
      {"pc105", "us,jp", ",", 1, KeyLayout::Japanese},
      {"pc105", "jp,us", ",", 1, KeyLayout::Us},
      {"pc105", "de", "", 0, KeyLayout::Us},
      {"abnt2", "br", "", 0, KeyLayout::Us},
      {"pc105", "jp", "", 2, KeyLayout::Us},  // a group the keymap does not have
  };
  for (const Case& c : cases) {
    const xkb_rule_names names{"evdev", c.model, c.layouts, c.variants, nullptr};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ASSERT_NE(keymap, nullptr) << c.layouts;
    EXPECT_EQ(LayoutOfKeymap(keymap, c.group), c.layout)
        << c.model << " " << c.layouts << "(" << c.variants << ") group " << c.group;
    xkb_keymap_unref(keymap);
  }
  EXPECT_EQ(LayoutOfKeymap(nullptr, 0), KeyLayout::Us);
  xkb_context_unref(context);
}

}  // namespace
}  // namespace rt::platform
