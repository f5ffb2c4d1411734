// Helpers for the fault tests: a small driver program run under strace, with errors or delays injected into its calls.
#pragma once

#include <QFile>
#include <QIODevice>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <string>

namespace rt::testing {

// Why strace cannot inject faults here, or empty when it can: it may be missing, or the
// machine (a container) may not allow tracing.
//   if (const std::string why = StraceMissing(); !why.empty()) GTEST_SKIP() << why;
inline std::string StraceMissing() {
  QProcess probe;
  probe.start(QStringLiteral("strace"), {"-o", "/dev/null", "true"});
  if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    return "strace is missing or may not trace here (scripts/deps test installs it)";
  }
  return {};
}

// The command that runs a program under strace, its children too, with each of `injections`
// (strace's -e argument) and, where `onlyPaths` are given, only the calls on those paths
// counted and injected (-P). Put the program and its arguments after it.
//   StraceCommand({"inject=write:error=EIO:when=1"})
//     == {"strace", "-f", "-o", "/dev/null", "-e", "inject=write:error=EIO:when=1"}
inline QStringList StraceCommand(const QStringList& injections, const QStringList& onlyPaths = {}) {
  QStringList command = {"strace", "-f", "-o", "/dev/null"};
  for (const QString& path : onlyPaths) command << "-P" << path;
  for (const QString& injection : injections) command << "-e" << injection;
  return command;
}

// The environment for a driver run by a test: the test's own, without the leak checker of a
// sanitized build, which cannot work under strace and is not what these tests look at.
inline QProcessEnvironment ToolEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  return environment;
}

// Starts `program` with `arguments` under `wrapper` (StraceCommand(), or setpriv and its
// arguments; empty: the program alone).
//   StartWrapped(tracer, StraceCommand({"inject=rename:delay_enter=60000000"}), tool, {"a.txt"});
inline void StartWrapped(QProcess& process, const QStringList& wrapper, const QString& program,
                         const QStringList& arguments, const QProcessEnvironment& environment = ToolEnvironment()) {
  process.setProcessEnvironment(environment);
  if (wrapper.isEmpty()) {
    process.start(program, arguments);
  } else {
    process.start(wrapper.front(), wrapper.mid(1) + QStringList{program} + arguments);
  }
}

struct ToolRun {
  int exitCode = -1;  // -1 when it did not end by itself within a minute
  QString output;     // its standard output
};

// Runs `program` as StartWrapped() does, to its end.
//   RunWrapped(StraceCommand({"inject=link:error=EPERM"}), tool, {folder}).exitCode == 0
inline ToolRun RunWrapped(const QStringList& wrapper, const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment = ToolEnvironment()) {
  QProcess process;
  StartWrapped(process, wrapper, program, arguments, environment);
  const bool finished = process.waitForFinished(60000);
  return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput())};
}

// The pid of the process that strace (pid `tracer`) runs, or 0. Ask once that process is under
// way: at its start strace forks short-lived probes of its own.
inline pid_t TracedChild(qint64 tracer) {
  QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(tracer));
  if (!children.open(QIODevice::ReadOnly)) return 0;
  return static_cast<pid_t>(children.readAll().trimmed().split(' ').value(0).toInt());
}

}  // namespace rt::testing
