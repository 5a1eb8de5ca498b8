#pragma once
// A child program for the tests, started with posix_spawn and waited for with waitpid. The thread
// checker follows a posix_spawn exactly; a vfork-style clone of the parent's memory (as QProcess
// makes one) it takes for a fork of the whole test program, after which it stops reporting races
// in the test process. The child's standard output and error are merged into one text.

#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // `env` holds "NAME=value" entries set over this program's environment; `dir` is the child's
    // working folder (empty: ours). A `program` without a slash is looked up on PATH. False when
    // the program could not be started.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}, const std::string& dir = {});
    // Reads the output until the child has ended, or `ms` milliseconds passed (-1: no limit of our
    // own). True when the child has ended.
    bool waitForFinished(int ms = -1);
    // Reads the output until it holds `text`, the child ended or `ms` passed. True when it holds it.
    bool waitForOutput(const std::string& text, int ms);
    void kill();              // SIGKILL; waitForFinished() then collects it
    void signal(int number);  // sends the signal to a running child

    bool running() const { return pid > 0 && !ended; }
    pid_t processId() const { return pid; }
    bool normalExit() const;  // ended by exit(), not by a signal
    int exitCode() const;     // -1 unless it ended normally
    const std::string& output() const { return text; }
    // The output's last `n` bytes, for failure messages.
    std::string tail(size_t n = 3000) const { return text.size() > n ? text.substr(text.size() - n) : text; }

private:
    // Reads and reaps until `done` holds, the child ended with its output read, or `ms` passed.
    template<typename Done> bool readUntil(int ms, Done done);
    void readAvailable();
    bool reap(bool block);

    pid_t pid = -1;
    int pidFd = -1;  // readable once the child ended
    int out = -1;    // read end of the output pipe, non-blocking
    bool ended = false;
    int status = 0;
    std::string text;
};
