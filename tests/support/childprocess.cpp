/*
 * Runs a child program for a test, collecting its standard output and error in one text. A
 * successful start leaves a non-blocking pipe and, where available, a process descriptor; the wait
 * methods share one loop that drains the pipe, tests a condition, checks for the child's end and
 * sleeps in poll. The exit status can be read only after a wait has collected the child.
 */
#include "childprocess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// This program's environment with `overrides` ("NAME=value") put over it.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> merged;
    // An entry without '=' counts as a name in full, since substr then takes the whole string.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || nameOf(o) == nameOf(entry);
        if (!replaced)
            merged.push_back(entry);
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The pointers borrow the strings' own buffers, so the vector passed in must stay alive and
// unchanged while they are used. The closing null ends the list for posix_spawnp.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    // A child still running is killed and waited for, so that it does not outlast the test or
    // remain as a zombie.
    if (running()) {
        kill();
        reap(true);
    }
    if (out >= 0)
        close(out);
    if (pidFd >= 0)
        close(pidFd);
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& dir)
{
    // An object runs one child at most, even after that child has ended; a failed start resets pid
    // and may be repeated.
    if (pid > 0)
        return false;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in order: the pipe must be copied to 1 and 2 before everything from 3 up is
    // closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // no pty or socket of the test's leaks
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = mergedEnvironment(env);
    std::vector<char*> argvP = pointers(argv), envpP = pointers(envp);
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argvP.data(), envpP.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this end open, reading would never report end of file.
    close(pipeFds[1]);
    if (failed != 0) {
        pid = -1;
        close(pipeFds[0]);
        return false;
    }
    out = pipeFds[0];
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    pidFd = int(syscall(SYS_pidfd_open, pid, 0));  // without it the wait below polls
    return true;
}

bool ChildProcess::waitForFinished(int ms)
{
    // The condition is never true, so the loop stops at the child's end or the deadline, and ended
    // tells which.
    return readUntil(ms, [] { return false; }) || ended;
}

bool ChildProcess::waitForOutput(const std::string& wanted, int ms)
{
    return readUntil(ms, [&] { return text.find(wanted) != std::string::npos; });
}

void ChildProcess::kill()
{
    signal(SIGKILL);
}

void ChildProcess::signal(int number)
{
    // Once the child has been collected, its number may belong to another process, so nothing is
    // sent then.
    if (running())
        ::kill(pid, number);
}

bool ChildProcess::normalExit() const
{
    return ended && WIFEXITED(status);
}

int ChildProcess::exitCode() const
{
    return normalExit() ? WEXITSTATUS(status) : -1;
}

void ChildProcess::readAvailable()
{
    char buffer[4096];
    while (out >= 0) {
        const ssize_t n = read(out, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Only end of file closes the pipe; having no data yet just returns. The -1 keeps a
            // hung-up pipe out of poll, which it would wake at once every time.
            if (n == 0) {  // every writer closed it
                close(out);
                out = -1;
            }
            return;
        }
    }
}

bool ChildProcess::reap(bool block)
{
    if (pid <= 0 || ended)
        return ended;
    int s = 0;
    pid_t r;
    // With WNOHANG a result of 0 means the child is still running, and ended stays false.
    do
        r = waitpid(pid, &s, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid) {
        ended = true;
        status = s;
        readAvailable();  // everything it wrote is in the pipe by now
    }
    return ended;
}

template<typename Done> bool ChildProcess::readUntil(int ms, Done done)
{
    using Clock = std::chrono::steady_clock;
    // A negative ms means no deadline, and 0 makes a single pass without sleeping.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    for (;;) {
        readAvailable();
        if (done())
            return true;
        if (pid <= 0 || reap(false))
            return false;
        int wait = -1;
        if (ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            wait = int(left.count());
        }
        if (pidFd < 0 && (wait < 0 || wait > 10))
            wait = 10;  // no process descriptor: look at the child again shortly
        pollfd fds[2];
        nfds_t n = 0;
        if (out >= 0)
            fds[n++] = {out, POLLIN, 0};
        // This descriptor becomes readable when the child ends, so poll wakes even if another
        // process still holds the pipe open.
        if (pidFd >= 0)
            fds[n++] = {pidFd, POLLIN, 0};
        poll(fds, n, wait);
    }
}
