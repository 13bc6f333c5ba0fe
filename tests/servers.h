#pragma once
// Display servers for the tests of the scripts' display check: sockets that
// answer, stay silent, were left behind, or cannot take another connection;
// and a real X server (Xvfb) for the tests that need one.

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// How a test's server meets a client.
enum class Reply {
    silent,
    // As an X server answers its connection setup (accepted, protocol 11),
    // or a Wayland compositor its wl_display.sync (the callback's done event),
    // told apart by the request.
    as_a_server,
    refusal,             // X's "failed" setup reply, as to a client without a cookie
    junk_at_once,        // bytes of another protocol, on accepting
    junk_after_request,  // the same, to the first request
    junk_later,          // the same, 0.3 s after the first request
    trickle,             // as_a_server's answer, one byte every 0.4 s after the first request
    closes_at_once,      // accepts and closes, as a stale ssh forwarding of X does
    given,               // the bytes given, to the first request, and then nothing
    given_then_closes,   // the same, then closes
};

// A listening socket served by a thread of its own: it accepts every
// connection and keeps it open, and answers as reply says.
class Listener {
public:
    Listener(int fd, Reply reply, std::string bytes = "");
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // What the first client sent, once it has been answered.
    std::string first_request() const;

private:
    void serve();

    int fd;
    Reply reply;
    std::string bytes;  // for Reply::given
    int stop[2] = {-1, -1};
    std::vector<int> clients;
    std::string request;
    std::atomic<bool> answered{false};
    std::thread thread;
};

// A socket listening on 127.0.0.1:port, or -1 when the port is taken.
int listen_tcp(int port, int backlog = 16);

// A unix socket listening at path (an abstract name when it starts with
// '\0'), or -1 when the name is taken. A path socket's file stays behind.
int listen_unix(const std::string& path, int backlog = 16);

// A TCP port whose accept queue is full, so that a connect to it hangs.
class FullPort {
public:
    explicit FullPort(int port);
    ~FullPort();
    FullPort(const FullPort&) = delete;
    FullPort& operator=(const FullPort&) = delete;
    bool ready() const { return fd >= 0; }

private:
    int fd = -1;
    std::vector<int> clients;
};

// An X display number of this suite's own, free of any server (no lock
// file of a live server, no socket file, no abstract socket, no TCP port),
// held from the claim until the claim is destroyed, so that no other test,
// of this run or another, takes it meanwhile, while a server of the test's
// own (Xvfb) or the test's sockets take the number itself. The hold is a
// lock on a file of the suite's (flock), which the kernel gives up when
// its last holder ends, also when killed: children inherit it, so a server
// that outlives its test still holds its number. The numbers come from a
// pool far wider than any machine's parallel jobs need; number is -1 when
// none is free.
class DisplayClaim {
public:
    DisplayClaim();
    ~DisplayClaim();
    DisplayClaim(const DisplayClaim&) = delete;
    DisplayClaim& operator=(const DisplayClaim&) = delete;

    int number = -1;

private:
    int fd = -1;
};

// The pool DisplayClaim draws from, for messages.
inline constexpr int FIRST_CLAIMED_DISPLAY = 100;
inline constexpr int CLAIMED_DISPLAYS = 800;

// Starts Xvfb on display n (one of a DisplayClaim's) with one screen of
// screen ("1366x768x24"), its stderr into log, listening on TCP too when
// tcp, ended with this process however that ends, and waits for it to
// serve. Returns its pid (the caller ends it), or -1 when it did not report
// the display within wait_seconds(). The server never resets: a bare one
// resets whenever its last client leaves, and a reset drops every
// connection it has accepted but not yet answered. Under a test no client
// lives long (the display check, xprop, xdotool come and go), so a window
// program connecting while one of them left, on a busy machine, was dropped
// before its setup.
pid_t start_xvfb(int n, const std::string& screen, const std::string& log, bool tcp);

// Where X keeps the socket of display n, made if missing.
std::string x_socket_path(int n);

// Servers that live as long as a test case, and the variables that name them.
struct DisplaySetup {
    DisplaySetup() = default;
    ~DisplaySetup();
    DisplaySetup(const DisplaySetup&) = delete;
    DisplaySetup& operator=(const DisplaySetup&) = delete;

    // Serves fd (a listening socket from listen_tcp or listen_unix): as a
    // server when answers, else silent.
    void serve(int fd, bool answers);
    void serve(int fd, Reply reply, const std::string& bytes = "");
    // Leaves a socket file at path with nothing behind it, as a server that died does.
    void stale(const std::string& path);

    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::unique_ptr<FullPort>> full_ports;
    std::vector<std::string> env;  // "NAME=value"
    std::vector<std::string> files;  // removed at the end
};

std::string number(int n);
