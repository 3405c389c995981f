// The signals that end the program or resize its screen, and the terminal given back from a
// signal handler. A handler only sets a flag and writes a byte to a wake pipe: every wait of the
// program (for a key, for a printer) watches that pipe in its poll() and acts on the flag
// outside the handler. A crash signal, or a second end signal while the first is not yet acted
// on, gives the terminal back right in the handler and ends the program.
#pragma once

#include <string_view>

struct pollfd;

namespace quentaro {

// SIGTERM, SIGHUP, SIGINT or SIGQUIT arrived: the terminal is to be given back and the
// program ended with status 128 + signal. Not a std::exception, so no screen swallows it.
struct TerminalSignal {
    int signal;
};

// Installs the handlers and makes the wake pipe; the dispositions found before come back with
// the destructor. An end signal that the program was started with ignored (nohup, a background
// job) stays ignored. One at a time: a second throws std::runtime_error, as does a pipe that
// cannot be made.
class SignalHandlers {
  public:
    SignalHandlers();
    ~SignalHandlers();
    SignalHandlers(const SignalHandlers&) = delete;
    SignalHandlers& operator=(const SignalHandlers&) = delete;
};

// Throws TerminalSignal when an end signal has arrived.
void throwIfEndSignal();
// Whether the terminal has changed its size since the last call.
bool takeResize();
// Becomes readable when a signal arrives; -1 while no handlers are installed.
int signalWakeFd();
// Empties the wake pipe; the flags stay until they are acted on.
void drainSignalWake();

// poll() on the descriptors and on the wake pipe, for at most timeoutMs (negative: no limit).
// Returns how many of the given descriptors are ready (0: the time ran out, or a resize woke
// it); an end signal, also one that came before the call, throws TerminalSignal.
int pollWatchingSignals(pollfd* fds, int count, int timeoutMs);

// What a handler writes to give the terminal back, and the terminal mode it restores: set by
// the terminal back-end once it has taken the terminal over, cleared when it gives it back.
void saveTerminalMode();
void setTerminalResetString(std::string_view bytes);
void forgetTerminal();

}  // namespace quentaro
