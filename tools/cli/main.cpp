// pulvane-cli's entry: the real terminal, clock and Ctrl-C around RunCli.
#include "Cli.h"
#include "settings/Launch.h"
#include "i18n/Language.h"

#include <wx/init.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <thread>
#include <unistd.h>

#ifdef _WIN32
#include <wx/msw/wrapwin.h>

#include <shellapi.h>
#include <vector>

#include "i18n/WideText.h"
#endif

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int sig) {
    g_interrupted = sig != 0 ? sig : SIGINT;
}

// Ctrl-C, a closed terminal and a polite kill end a live run with its recording saved; other
// commands keep the default (immediate) end.
void CatchInterrupts(bool arm) {
    if (arm)
        g_interrupted = 0;
#ifdef _WIN32
    // Windows' C library knows Ctrl-C and Ctrl-Break.
    for (int sig : {SIGINT, SIGBREAK})
        std::signal(sig, arm ? OnInterrupt : SIG_DFL);
#else
    struct sigaction action = {};
    action.sa_handler = arm ? OnInterrupt : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
#endif
}

int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Sleeps in short steps so that Ctrl-C ends the wait at once.
void Wait(int64_t ms) {
    const int64_t end = SteadyMs() + ms;
    for (int64_t left = ms; left > 0 && !g_interrupted; left = end - SteadyMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 50)));
}

// Passes standard output on to the stream buffer it had, remembering why the first write
// failed: by the time the command ends, errno may tell of something else.
class ErrnoKeepingBuffer : public std::streambuf {
public:
    explicit ErrnoKeepingBuffer(std::streambuf* inner) : inner(inner) {}
    int FirstErrno() const { return firstErrno; }

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        errno = 0;
        const int_type r = inner->sputc(traits_type::to_char_type(c));
        if (traits_type::eq_int_type(r, traits_type::eof()))
            Keep();
        return r;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        errno = 0;
        const std::streamsize r = inner->sputn(s, n);
        if (r < n)
            Keep();
        return r;
    }
    int sync() override {
        errno = 0;
        const int r = inner->pubsync();
        if (r != 0)
            Keep();
        return r;
    }

private:
    void Keep() {
        if (firstErrno == 0)
            firstErrno = errno != 0 ? errno : EIO;
    }
    std::streambuf* inner;
    int firstErrno = 0;
};

// --virtual-logger anywhere before "--".
bool WantsVirtualLogger(int argc, char** argv) {
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "--virtual-logger") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The arguments as Windows holds them, in wide characters, turned into UTF-8: the C
    // library's narrow argv is in the ANSI code page wherever the manifest's UTF-8 code page is
    // not honoured (older Windows, Wine), and would mangle a Czech file name.
    std::vector<std::string> utf8Args;
    std::vector<char*> utf8Argv;
    int wideCount = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &wideCount)) {
        for (int i = 0; i < wideCount; ++i)
            utf8Args.push_back(Utf8FromWide(wide[i]));
        LocalFree(wide);
        for (std::string& a : utf8Args)
            utf8Argv.push_back(a.data());
        utf8Argv.push_back(nullptr);
        argc = wideCount;
        argv = utf8Argv.data();
    }
#endif
    // In front of the virtual logger the program runs again with it preloaded before libusb.
    if (WantsVirtualLogger(argc, argv)) {
        if (!vlog::PreloadLibraryLoaded()) {
            // Returns when it cannot restart; on Windows it loads the library in place.
            const std::string why = vlog::RestartWithPreload(argv);
            if (!vlog::PreloadLibraryLoaded()) {
                std::cerr << "pulvane-cli: --virtual-logger: " << why << "\n";
                return kCliFailure;
            }
        }
        vlog::ForgetRestart();
    }
#ifdef _WIN32
    // The program runs with UTF-8 as its code page (its manifest): the console shows UTF-8
    // too. Windows' C library has no UTF-8 locale to set.
    SetConsoleOutputCP(CP_UTF8);
#else
    // A closed standard output (a pipe whose reader ended) is a failed write the commands see
    // and report, not the end of the program: download --erase must not die between its save
    // and its erase, nor erase after its result could not be told.
    std::signal(SIGPIPE, SIG_IGN);
    // File names and terminal text in the user's encoding; numbers stay in the C locale.
    std::setlocale(LC_CTYPE, "");
#endif
    wxInitializer wx; // wxWidgets base only: no display is opened
    if (!wx.IsOk()) {
        std::cerr << "pulvane-cli: wxWidgets could not be initialised\n";
        return kCliFailure;
    }
    // The program's own messages the tool passes on (logger and file failures) in the user's
    // language; English under LANG=C or a language without a catalogue, as the window: the
    // message ids are not English.
    SetUpCommandLineTranslations();
    CliEnvironment env;
    env.stderrIsTerminal = ::isatty(STDERR_FILENO) != 0;
    env.stdinIsTerminal = ::isatty(STDIN_FILENO) != 0;
    env.in = &std::cin;
    env.monotonicMs = SteadyMs;
    env.waitMs = Wait;
    env.catchInterrupts = CatchInterrupts;
    env.interrupted = [] { return g_interrupted != 0; };
    env.interruptSignal = [] { return static_cast<int>(g_interrupted); };
    ErrnoKeepingBuffer output(std::cout.rdbuf());
    std::ostream out(&output);
    env.outputErrno = [&output] { return output.FirstErrno(); };
    return RunCli(argc, argv, out, std::cerr, env);
}
