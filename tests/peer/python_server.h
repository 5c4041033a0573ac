// A Python test server of tests/peer, spawned without a shell: it prints its port on its
// first line and ends when its standard input closes.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace peer {

// Runs a Python script as a child process whose life hangs on a pipe to its standard input.
// start() blocks until the child reports its port, so port() and base() are meaningful only once
// it has returned true; stop(), which the destructor also calls, ends and reaps the child.
class PythonServer {
public:
    explicit PythonServer(std::string script) : script_(std::move(script)) {}
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;
    ~PythonServer() { stop(); }

    bool start() {
        const std::string path = std::string(PELORA_SOURCE_DIR) + "/tests/peer/" + script_;
        int in[2], out[2];
        // Close-on-exec keeps in[1] out of the child, which would otherwise never see its input
        // end; the dup2 copies survive the exec.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(path.c_str()), nullptr};
        int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        // With this copy closed, a child that dies before printing ends the read loop below
        // instead of hanging it.
        close(out[1]);
        stdin_ = in[1];
        if (rc != 0) {
            close(out[0]);
            return false;
        }
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        // An empty line gives 0, so start() fails.
        port_ = std::atoi(line.c_str());
        return port_ > 0;
    }
    void stop() {
        // Must precede waitpid, which blocks until the child exits.
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    std::string script_;
    pid_t pid_ = 0;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace peer
