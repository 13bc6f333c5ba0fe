/*
 * Plays display servers on local sockets and starts real ones. A socket from listen_tcp or
 * listen_unix passes through DisplaySetup::serve to a Listener, whose thread polls it and its
 * clients, answers by the Reply chosen, and which closes it at the end. The clients belong to that
 * thread until the destructor has joined it; the first request reaches other threads through the
 * atomic answered. A DisplayClaim has to be held before sockets or start_xvfb take its number,
 * because free_display only looks and reserves nothing itself.
 */
#include "servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "process.h"

// Every socket and pipe of these servers is closed on exec: a program that
// a case starts (the run's gnuplot, which may outlive the case) must not
// hold a listening socket open after its server has gone, where a later
// client would connect and wait on a queue that nobody takes from.

Listener::Listener(int fd, Reply reply, std::string bytes) : fd(fd), reply(reply), bytes(std::move(bytes))
{
    if (pipe2(stop, O_CLOEXEC) != 0) {
        stop[0] = stop[1] = -1;
    }
    // Started last, when the pipe and the members that serve() reads are set.
    thread = std::thread([this] { serve(); });
}

Listener::~Listener()
{
    // The byte makes stop[0] readable, which ends a poll that waits without a time limit.
    if (stop[1] >= 0) {
        (void)!write(stop[1], "x", 1);
    }
    // Joined before anything is closed: serve() still polls these descriptors and replaces clients
    // until it returns.
    thread.join();
    for (const int client : clients) {
        close(client);
    }
    close(fd);
    close(stop[0]);
    close(stop[1]);
}

std::string Listener::first_request() const
{
    // serve() writes request once, before it sets answered, so a reader that sees true finds the
    // string complete. Under silent and junk_at_once nothing is read, and this stays empty.
    return answered ? request : std::string();
}

namespace {

// What a server of reply's kind sends for request ("" for a junk reply's request).
std::string answer_for(Reply reply, const std::string& request)
{
    // An X client's first byte names its byte order, 'B' for high byte first and 'l' for low byte
    // first, and each 16-bit field follows it: u16(11) is 00 0B for 'B' and 0B 00 for 'l'.
    const bool msb = request.empty() || request[0] == 'B';
    const auto u16 = [msb](unsigned v) {
        return msb ? std::string{static_cast<char>(v >> 8), static_cast<char>(v & 255)}
                   : std::string{static_cast<char>(v & 255), static_cast<char>(v >> 8)};
    };
    // Two zeros pad the 22 bytes to 24, the 6 words of four bytes announced. The explicit length 2
    // keeps the leading zero byte, at which a plain C string would end.
    if (reply == Reply::refusal) {
        // Failed, a reason of 22 bytes, protocol 11.0, 6 words of reason, in the client's byte order.
        return std::string("\0\x16", 2) + u16(11) + u16(0) + u16(6) + "No protocol specified\n" + std::string(2, '\0');
    }
    // The junk kinds end here. A trickle passes on, since serve() asks for its answer as
    // Reply::as_a_server.
    if (reply != Reply::as_a_server) {
        return "HTTP/1.0 400 Bad Request\r\n\r\n";
    }
    if (!request.empty() && (request[0] == 'B' || request[0] == 'l')) {
        // Accepted, protocol 11.0, no more words.
        return std::string("\1\0", 2) + u16(11) + u16(0) + u16(0);
    }
    // wl_callback.done on the sync's new id 2, then wl_display.delete_id, in host order.
    const std::uint32_t words[6] = {2, 12u << 16, 1, 1, (12u << 16) | 1, 2};
    // Each message is an object id, a word with the size above the opcode, and one argument: 8
    // bytes of header and 4 of argument make the 12.
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

} // namespace

// Builds the poll set anew on each pass: entry 0 is the stop pipe, entry 1 the listening socket,
// and the clients follow from 2. Those still open are gathered in open_clients, which becomes the
// next pass's set.
void Listener::serve()
{
    using Clock = std::chrono::steady_clock;
    // Clients owed a late reply: when its next part is due, and what is left of it.
    struct Owed {
        int fd;
        Clock::time_point due;
        std::string left;
    };
    std::vector<Owed> later;
    // Clients that are not read are polled for no events, or their unread bytes would wake poll
    // again and again; hang-ups and errors are reported all the same.
    const bool reads = reply != Reply::silent && reply != Reply::junk_at_once;
    for (;;) {
        std::vector<pollfd> fds = {{stop[0], POLLIN, 0}, {fd, POLLIN, 0}};
        for (const int client : clients) {
            fds.push_back({client, static_cast<short>(reads ? POLLIN : 0), 0});
        }
        // Wakes every 20 ms only while a late reply is owed. After an interrupted poll the revents
        // are still zero, so the pass finds no events.
        if (poll(fds.data(), fds.size(), later.empty() ? -1 : 20) < 0 && errno != EINTR) {
            return;
        }
        if (fds[0].revents != 0) {
            return;
        }
        // Sent before any client is closed below, so owed->fd is still open. Junk goes out whole,
        // a trickle byte by byte: an X answer of 8 bytes starts after 0.4 s and ends after about
        // 3.2 s.
        for (auto owed = later.begin(); owed != later.end();) {
            if (Clock::now() >= owed->due) {
                const std::size_t part = reply == Reply::trickle ? 1 : owed->left.size();
                (void)!send(owed->fd, owed->left.data(), part, MSG_NOSIGNAL);
                owed->left.erase(0, part);
                owed->due += std::chrono::milliseconds(400);
            }
            owed = owed->left.empty() ? later.erase(owed) : owed + 1;
        }
        std::vector<int> open_clients;
        for (std::size_t i = 2; i < fds.size(); ++i) {
            bool closed = (fds[i].revents & (POLLHUP | POLLERR)) != 0;
            if ((fds[i].revents & POLLIN) != 0) {
                char buf[64];
                const ssize_t n = read(fds[i].fd, buf, sizeof buf);
                const std::string got(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
                if (n > 0 && !answered) {
                    request = got;
                    answered = true;
                }
                // Overrides a hang-up seen above: a client whose bytes still arrive is answered
                // first, and a later pass closes it.
                closed = n <= 0;
                if (!closed && reply == Reply::junk_later) {
                    later.push_back({fds[i].fd, Clock::now() + std::chrono::milliseconds(300), answer_for(reply, "")});
                } else if (!closed && reply == Reply::trickle) {
                    later.push_back({fds[i].fd, Clock::now() + std::chrono::milliseconds(400), answer_for(Reply::as_a_server, got)});
                } else if (!closed) {
                    const bool given = reply == Reply::given || reply == Reply::given_then_closes;
                    const std::string answer = given ? bytes : answer_for(reply, got);
                    // A send that fails or takes only part of the answer closes the client too.
                    closed = send(fds[i].fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())
                             || reply == Reply::given_then_closes;
                }
            }
            if (closed) {
                close(fds[i].fd);
                // The kernel may give the closed number to the next client, which would then
                // receive the replies owed to this one.
                later.erase(std::remove_if(later.begin(), later.end(), [&](const Owed& owed) { return owed.fd == fds[i].fd; }),
                            later.end());
            } else {
                open_clients.push_back(fds[i].fd);
            }
        }
        if ((fds[1].revents & POLLIN) != 0) {
            // Accepted after the loop above, so a number just freed there cannot be mixed up with
            // an entry of this pass.
            const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && reply == Reply::closes_at_once) {
                close(client);
            } else if (client >= 0) {
                open_clients.push_back(client);
                if (reply == Reply::junk_at_once) {
                    const std::string junk = answer_for(reply, "");
                    (void)!send(client, junk.data(), junk.size(), MSG_NOSIGNAL);
                }
            }
        }
        clients = open_clients;
    }
}

int listen_tcp(int port, int backlog)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Lets bind succeed while old connections of the port linger in TIME_WAIT; a socket listening
    // there still makes it fail.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int listen_unix(const std::string& path, int backlog)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Refuses a name that would leave no room for a closing zero.
    if (path.size() >= sizeof address.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    // In an abstract name each byte up to the length counts, so nothing is added; a path includes
    // its closing zero. For display 100 both come to 20 bytes after the family: 19 characters and
    // a zero at the end, or at the start.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '\0' ? 0 : 1));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, backlog) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

FullPort::FullPort(int port)
{
    // A backlog of 0 keeps the queue at its shortest, so that a few connections fill it.
    fd = listen_tcp(port, 0);
    if (fd < 0) {
        return;
    }
    // Connections that are never accepted, until the queue takes no more.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 8; ++i) {
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        clients.push_back(client);
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            continue;
        }
        pollfd wait = {client, POLLOUT, 0};
        if (poll(&wait, 1, 200) == 0) {
            return;  // this one hangs: the queue is full
        }
    }
    // None of the 8 connections was left hanging, so the port is given up and ready() returns
    // false.
    close(fd);
    fd = -1;
}

FullPort::~FullPort()
{
    for (const int client : clients) {
        close(client);
    }
    if (fd >= 0) {
        close(fd);
    }
}

std::string x_socket_path(int n)
{
    const std::string dir = "/tmp/.X11-unix";
    // The umask cuts mkdir's mode (022 turns 01777 into 01755), so chmod sets it again, but only
    // on a directory made here.
    if (mkdir(dir.c_str(), 01777) == 0) {
        chmod(dir.c_str(), 01777);
    }
    return dir + "/X" + std::to_string(n);
}

namespace {

// Whether a live X server holds n by its lock file /tmp/.X<n>-lock.
bool locked_by_a_server(int n)
{
    std::ifstream in("/tmp/.X" + std::to_string(n) + "-lock");
    long owner = 0;
    if (!in.is_open()) {
        return false;
    }
    if (!(in >> owner) || owner <= 0) {
        return true;  // being written, or not a server's: not ours to take
    }
    // Signal 0 only asks whether the process exists; EPERM means that it does, under another user.
    // A dead owner's lock file does not count.
    return kill(static_cast<pid_t>(owner), 0) == 0 || errno == EPERM;
}

// Whether nothing serves display n: no server's lock, no socket file, no
// abstract socket and no TCP port on any address.
bool free_display(int n)
{
    // symlink_status does not follow links, so a dangling link counts as taken too.
    if (locked_by_a_server(n) || std::filesystem::exists(std::filesystem::symlink_status(x_socket_path(n)))) {
        return false;
    }
    // A trial bind: an abstract name vanishes with its socket, so closing it leaves nothing
    // behind.
    const int abstract = listen_unix(std::string(1, '\0') + x_socket_path(n));
    if (abstract < 0) {
        return false;
    }
    close(abstract);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + n));
    // Binding to all addresses fails when a server listens on the port at just one of them.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool port_free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return port_free;
}

} // namespace

DisplayClaim::DisplayClaim()
{
    const std::string dir = "/tmp/twinflux-display-claims";
    if (mkdir(dir.c_str(), 01777) == 0) {
        chmod(dir.c_str(), 01777);
    }
    // Each process starts somewhere else in the pool, so that parallel tests
    // seldom try the same numbers.
    const auto start = static_cast<int>((static_cast<unsigned>(getpid()) * 7919u) % CLAIMED_DISPLAYS);
    // Tries each number once, wrapping at the end of the pool: process 1000 starts at offset 600,
    // so it tries 700 to 899 and then 100 to 699.
    for (int i = 0; i < CLAIMED_DISPLAYS; ++i) {
        const int n = FIRST_CLAIMED_DISPLAY + (start + i) % CLAIMED_DISPLAYS;
        // Without O_CLOEXEC, unlike the sockets here, so that a started server inherits the lock.
        const int claim = open((dir + "/" + std::to_string(n)).c_str(), O_RDONLY | O_CREAT, 0666);
        if (claim < 0) {
            continue;
        }
        // The lock comes first, so that two claimants cannot both find the same number free.
        if (flock(claim, LOCK_EX | LOCK_NB) == 0 && free_display(n)) {
            number = n;
            fd = claim;
            return;
        }
        close(claim);
    }
}

DisplayClaim::~DisplayClaim()
{
    // The claim file stays: were it removed, another process could lock a new file of that name
    // while a child still holds this one.
    if (fd >= 0) {
        close(fd);
    }
}

DisplaySetup::~DisplaySetup()
{
    // Stops the serving threads and closes their sockets before the socket files go.
    listeners.clear();
    full_ports.clear();
    for (const std::string& file : files) {
        std::filesystem::remove(file);
    }
}

void DisplaySetup::serve(int fd, bool answers)
{
    serve(fd, answers ? Reply::as_a_server : Reply::silent);
}

void DisplaySetup::serve(int fd, Reply reply, const std::string& bytes)
{
    // Takes the -1 of listen_tcp and listen_unix, so their result can be passed straight in.
    if (fd < 0) {
        throw std::runtime_error("the test's socket is taken");
    }
    listeners.push_back(std::make_unique<Listener>(fd, reply, bytes));
}

void DisplaySetup::stale(const std::string& path)
{
    const int fd = listen_unix(path);
    if (fd < 0) {
        throw std::runtime_error("cannot bind " + path);
    }
    // Closing a unix socket leaves its file, so a client finds the path but is refused.
    close(fd);
    files.push_back(path);
}

std::string number(int n)
{
    return std::to_string(n);
}

pid_t start_xvfb(int n, const std::string& screen, const std::string& log, bool tcp)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t xvfb = fork();
    if (xvfb == 0) {
        // Ends with this test's process, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl, no signal would come, hence the check. Clearing
        // close-on-exec in the child alone lets Xvfb keep the pipe's write end.
        if (getppid() != parent || fcntl(fds[1], F_SETFD, 0) != 0) {
            _exit(126);
        }
        const std::string fd = std::to_string(fds[1]);
        const std::string name = ":" + std::to_string(n);
        if (freopen(log.c_str(), "w", stderr) == nullptr) {
            _exit(126);
        }
        execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               tcp ? "-listen" : "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, read_line sees the end of the pipe as soon as Xvfb exits,
    // instead of waiting out the limit.
    close(fds[1]);
    const std::string reported = xvfb > 0 ? read_line(fds[0], wait_seconds()) : "";
    close(fds[0]);
    // Xvfb writes its display number to the pipe once it is ready; anything else, or nothing in
    // time, ends it, and waitpid leaves no zombie.
    if (xvfb > 0 && reported != std::to_string(n)) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        return -1;
    }
    return xvfb;
}
