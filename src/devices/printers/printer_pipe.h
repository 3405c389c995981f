// A printer reached through a command ("|lp -o raw"): the bytes of each job go to one run of it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/unique_fd.h"
#include "model/printer_port.h"

namespace quentaro {

// How long an ended command's process group gets after SIGTERM before SIGKILL.
inline constexpr double kCommandGraceSeconds = 0.5;

// The command runs through /bin/sh in the working folder, in a session and process group of its
// own, with no terminal: its output and error output go to /dev/null, so nothing it says lands
// on the screen. It is started at the first write of a job and gets the end of its input at the
// job's end. It gets the bytes in the large pieces the printer channel collects (there is no
// status to read after each line), through a pipe written without blocking: while the pipe is
// full the program waits in one poll() on the pipe, the command's end, the signal pipe and,
// during a run that a key stops (watchStopKeys), the keyboard.
//
// A command that takes nothing for the time-out has hung: error 24. What it takes is what it
// reads, seen as the pipe's fill level going down, not only whether a write went through. Once
// its input has ended the same holds: it has hung when it reads nothing of the rest, or has
// read it all and does not end, for the time-out. One that
// has ended before it took every byte, or that ends with a status other than 0, failed: error
// 57 (the parent keeps the reading end of the pipe too, to tell whether bytes were left unread
// and how many). A hung or failed command's whole group is ended (SIGTERM, then SIGKILL after
// kCommandGraceSeconds) and reaped. A stopped job's command is left to finish on what the pipe
// holds, cut to at most kStoppedJobBytes ending after the last CR LF among them (so that it
// never ends inside a row), and reaped later without waiting. Two never run side by side:
// the next job that a key can stop waits for it to end (for at most the time-out, then ends
// it), any other job (a form feed) ends it at once. At the end of the program no command is
// left running. While it waits for the command, a signal that ends the program cuts the wait
// short (TerminalSignal).
class PipePrinter : public PrinterPort {
  public:
    // timeoutSeconds: how long the command may take nothing (kDeviceTimeoutSeconds).
    // errorOutput: a descriptor that gets the command's error output (its output still goes to
    // /dev/null); -1: /dev/null too.
    PipePrinter(std::string command, std::filesystem::path workDir, double timeoutSeconds,
                int errorOutput = -1);
    ~PipePrinter() override;
    PipePrinter(const PipePrinter&) = delete;
    PipePrinter& operator=(const PipePrinter&) = delete;

    void write(std::string_view bytes) override;
    void endJob() override;
    void stopJob() override;
    void abandonJob() override;
    bool takesManyLines() const override { return true; }
    bool takesRestOfStoppedRun() const override { return false; }

    // Commands started and not yet reaped: the job's and those left to finish.
    std::size_t commandsNotReaped();

  private:
    struct Command {
        pid_t pid = -1;
        UniqueFd pidFd;  // readable once the command has ended (none without pidfd support)
    };

    bool running() const { return job_.pid > 0; }
    void start();
    // Waits for the commands of stopped jobs to end, for at most the time-out, then ends them;
    // a key stops the wait (PrintStopped).
    void finishStopped();
    void closePipe();
    // The bytes in the pipe that the command has not read yet.
    int unread() const;
    // Takes what the command has not read out of the pipe and puts back of it the first `keep`
    // bytes at most, up to the end of the last row among them: the command then reads on where
    // it stood, and at most that much more, to the end of a row.
    void cutUnread(std::size_t keep);
    // Ends the job's command and throws the fault; every later write of the job throws it too.
    [[noreturn]] void fail(int number);
    void reapFinished();

    std::string command_;
    std::filesystem::path workDir_;
    double timeoutSeconds_;
    int errorOutput_;
    Command job_;
    UniquePipe pipe_;
    int jobFault_ = 0;
    std::vector<Command> finishing_;
};

}  // namespace quentaro
