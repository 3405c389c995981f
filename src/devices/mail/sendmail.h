// Handing a message to the system's mail transport through the sendmail interface.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "console/unique_fd.h"
#include "printers/printer_pipe.h"

namespace quentaro {

// What every Debian mail transport provides: the recipients read from the message's To and Cc
// (-t), and a line of a single dot not taken for the end of the message (-oi).
inline constexpr const char* kSendmailProgram = "/usr/sbin/sendmail";
inline constexpr const char* kDefaultSendmail = "/usr/sbin/sendmail -t -oi";
// How long the command may take nothing, or may take after it has read the whole message to
// end: a relay client hands the message to its server before it ends.
inline constexpr double kSendmailTimeoutSeconds = 60;

// The message was not handed over: 57 when the command failed (its first line of error output
// in `said`, when it said anything), 24 when it took nothing for the time-out and was ended.
struct MailNotSent {
    int number = 0;
    std::string said;
};

// Each message goes to one run of the command through /bin/sh in the working folder, as a
// printer command gets its job (printers/printer_pipe.h): in a process group of its own without a
// terminal, its output to /dev/null, and its whole group ended when it hangs. A message counts
// as handed over only when the command read all of it and ended with status 0.
class Sendmail {
  public:
    Sendmail(std::string command, std::filesystem::path workDir,
             double timeoutSeconds = kSendmailTimeoutSeconds);
    ~Sendmail();
    Sendmail(const Sendmail&) = delete;
    Sendmail& operator=(const Sendmail&) = delete;

    // Throws MailNotSent; a signal that ends the program, TerminalSignal.
    void send(std::string_view message);

  private:
    // The first line the command wrote on its error output, made safe to show.
    std::string firstErrorLine() const;

    UniqueFd errorOutput_;
    PipePrinter pipe_;
};

}  // namespace quentaro
