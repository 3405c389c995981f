#include "console/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "console/unique_fd.h"

namespace quentaro {

namespace {

// Everything the handlers touch is plain static data, set up before they are installed.

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile std::sig_atomic_t gEndSignal = 0;
volatile std::sig_atomic_t gResized = 0;
UniquePipe gWakePipe;
termios gSavedTermios{};
volatile std::sig_atomic_t gHaveTermios = 0;
char gResetString[512];
volatile std::sig_atomic_t gResetLength = 0;
bool gInstalled = false;

struct SavedAction {
    int signal;
    struct sigaction action;
};
SavedAction gSavedActions[16];
int gSavedCount = 0;

// What endwin would do, for paths that cannot call it: the prepared reset string and the
// terminal mode the program started with.
void restoreTerminalFromHandler() {
    if (gResetLength > 0) {
        ssize_t written = write(STDOUT_FILENO, gResetString, static_cast<size_t>(gResetLength));
        (void)written;
    }
    if (gHaveTermios != 0) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &gSavedTermios);
    }
}

void wake() {
    if (gWakePipe.write) {
        ssize_t written = write(gWakePipe.write.get(), "!", 1);
        (void)written;
    }
}

void reraise(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void onEndSignal(int sig) {
    int savedErrno = errno;
    if (gEndSignal != 0) {
        // A second one: the program did not get back to a wait, so end it here.
        restoreTerminalFromHandler();
        reraise(sig);
    }
    gEndSignal = sig;
    wake();
    errno = savedErrno;
}

void onCrashSignal(int sig) {
    restoreTerminalFromHandler();
    reraise(sig);
}

void onResize(int) {
    int savedErrno = errno;
    gResized = 1;
    wake();
    errno = savedErrno;
}

alignas(16) char gAltStack[64 * 1024];

void installHandler(int sig, void (*handler)(int), int flags, bool respectIgnored) {
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (respectIgnored && old.sa_handler == SIG_IGN) {
        return;  // started with it ignored (nohup, a background job): leave it so
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    gSavedActions[gSavedCount++] = SavedAction{sig, old};
    sigaction(sig, &action, nullptr);
}

void closeWakePipe() {
    gWakePipe.read.reset();
    gWakePipe.write.reset();
}

}  // namespace

SignalHandlers::SignalHandlers() {
    if (gInstalled) {
        throw std::runtime_error("the signal handlers are already installed");
    }
    if (!openPipe(gWakePipe, O_CLOEXEC | O_NONBLOCK)) {
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    gEndSignal = 0;
    gResized = 0;
    stack_t altStack{};
    altStack.ss_sp = gAltStack;
    altStack.ss_size = sizeof gAltStack;
    sigaltstack(&altStack, nullptr);  // a stack overflow still gets the terminal back
    gSavedCount = 0;
    for (int sig : kEndSignals) {
        installHandler(sig, onEndSignal, 0, true);
    }
    for (int sig : kCrashSignals) {
        installHandler(sig, onCrashSignal, SA_ONSTACK, false);
    }
    installHandler(SIGWINCH, onResize, 0, false);
    gInstalled = true;
}

SignalHandlers::~SignalHandlers() {
    for (int i = gSavedCount - 1; i >= 0; --i) {
        sigaction(gSavedActions[i].signal, &gSavedActions[i].action, nullptr);
    }
    gSavedCount = 0;
    forgetTerminal();
    closeWakePipe();
    gEndSignal = 0;
    gResized = 0;
    gInstalled = false;
}

void throwIfEndSignal() {
    if (gEndSignal != 0) {
        throw TerminalSignal{gEndSignal};
    }
}

bool takeResize() {
    if (gResized == 0) {
        return false;
    }
    gResized = 0;
    return true;
}

int signalWakeFd() {
    return gWakePipe.read.get();
}

void drainSignalWake() {
    if (!gWakePipe.read) {
        return;
    }
    char drain[64];
    while (read(gWakePipe.read.get(), drain, sizeof drain) > 0) {
    }
}

int pollWatchingSignals(pollfd* fds, int count, int timeoutMs) {
    throwIfEndSignal();
    constexpr int kMost = 7;
    pollfd all[kMost + 1];
    count = count < kMost ? count : kMost;
    for (int i = 0; i < count; ++i) {
        all[i] = fds[i];
        all[i].revents = 0;
    }
    all[count] = pollfd{signalWakeFd(), POLLIN, 0};  // a negative descriptor is not watched
    int result = poll(all, static_cast<nfds_t>(count) + 1, timeoutMs);
    int ready = 0;
    for (int i = 0; i < count; ++i) {
        fds[i].revents = 0;
        if (result > 0) {
            fds[i].revents = all[i].revents;
        }
        ready += fds[i].revents != 0 ? 1 : 0;
    }
    if (result > 0 && (all[count].revents & POLLIN) != 0) {
        drainSignalWake();
    }
    throwIfEndSignal();
    return ready;
}

void saveTerminalMode() {
    gHaveTermios = tcgetattr(STDIN_FILENO, &gSavedTermios) == 0 ? 1 : 0;
}

void setTerminalResetString(std::string_view bytes) {
    gResetLength = 0;
    if (bytes.size() < sizeof gResetString) {
        std::memcpy(gResetString, bytes.data(), bytes.size());
        gResetLength = static_cast<std::sig_atomic_t>(bytes.size());
    }
}

void forgetTerminal() {
    gResetLength = 0;
    gHaveTermios = 0;
}

}  // namespace quentaro
