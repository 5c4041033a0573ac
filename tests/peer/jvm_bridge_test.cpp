// The bridge against a real JVM: a Java program (tests/peer/java/peer/JvmPeer.java) loads
// the core's shared library, sends messages in through the native entry point, drives the
// frames, and prints what the core sends back through RecieveCppMessage. Each test runs
// one script in a fresh JVM and compares what it printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jansson.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct JvmRun {
    int status = -1;  // exit code, or -1 when the JVM did not exit normally
    std::string out;
    std::string err;
};

// The JVM's environment: ours, and in a sanitizer build the sanitizer's runtime loaded
// first (the core's library needs it, the JVM does not start with it). LeakSanitizer
// cannot work inside a JVM, so leaks are left to the in-process tests of the core.
std::vector<std::string> jvmEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
#ifdef PELORA_JVM_PRELOAD
    // The runtime must come first among preloads; a later option overrides an earlier one.
    auto add = [&env](const std::string& name, const std::string& value, bool first, const char* sep) {
        for (auto& e : env)
            if (e.rfind(name + "=", 0) == 0) {
                std::string old = e.substr(name.size() + 1);
                e = name + "=" + (first ? value + sep + old : old + sep + value);
                return;
            }
        env.push_back(name + "=" + value);
    };
    add("LD_PRELOAD", PELORA_JVM_PRELOAD, true, " ");
    if (std::string(PELORA_JVM_SANITIZER) == "address") add("ASAN_OPTIONS", "detect_leaks=0", false, ":");
#endif
    return env;
}

// Runs the harness with `script` on its standard input (an argument vector, no shell).
JvmRun runJvm(const std::string& script) {
#if !defined(PELORA_JAVA_EXECUTABLE) || !defined(PELORA_JNI_LIBRARY) || !defined(PELORA_PEER_HOOKS_LIBRARY) || \
    !defined(PELORA_PEER_CLASSPATH)
    ADD_FAILURE() << "built without a JDK: the JVM peer is missing";
    return {};
#else
    JvmRun run;
    char dirTemplate[] = "/tmp/pelora-jvm-peer-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        ADD_FAILURE() << "mkdtemp failed";
        return run;
    }
    // -Xcheck:jni: the JVM reports misused JNI (leaked local references, calls with an
    // exception pending) in its output, which every test compares.
    std::vector<std::string> args = {PELORA_JAVA_EXECUTABLE,
                                     "-Xcheck:jni",
                                     "-Xshare:auto",
                                     "-XX:+UseSerialGC",
                                     "-XX:TieredStopAtLevel=1",
                                     "-Xmx64m",
                                     "-cp",
                                     PELORA_PEER_CLASSPATH,
                                     "peer.JvmPeer",
                                     PELORA_JNI_LIBRARY,
                                     PELORA_PEER_HOOKS_LIBRARY,
                                     dir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<std::string> env = jvmEnvironment();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        ADD_FAILURE() << "could not start " << argv[0];
        return run;
    }

    // The script is small; write it all, then read both outputs until the JVM closes them.
    size_t written = 0;
    while (written < script.size()) {
        ssize_t n = write(in[1], script.data() + written, script.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    close(in[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return run;
#endif
}

std::string lines(std::initializer_list<const char*> ls) {
    std::string s;
    for (const char* l : ls) (s += l) += '\n';
    return s;
}

// What jansson says about `text`, as the bridge must print it.
std::string parseErrorLine(const std::string& text) {
    json_error_t error;
    json_t* root = json_loads(text.c_str(), 0, &error);
    EXPECT_EQ(root, nullptr) << "the sample is meant to be malformed";
    json_decref(root);
    return "error: on line " + std::to_string(error.line) + ": " + error.text + "\n";
}

TEST(JvmBridge, ParamsArriveAtTheHandlerAsTextOnTheNextFrame) {
    JvmRun run = runJvm(lines({
        "register AdSelectors onCloseReturn",
        R"(in {"calling_method_name":"onCloseReturn","calling_method_params":)"
        R"({"n":3,"r":0.5,"b":true,"f":false,"big":-9007199254740993,"s":"x","l":[1,2.25,null],"o":{"z":null}}})",
        "say sent",
        "frames 1",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Nulls reach the handler as null and produce nothing on the way back out.
    EXPECT_EQ(run.out, lines({
                           "sent",
                           R"(java got {"calling_method_name":"echo","calling_method_params":{"data":)"
                           R"({"b":"1","big":"-9007199254740993","f":"0","l":["1","2.25"],"n":"3","o":{},)"
                           R"("r":"0.5","s":"x"},"name":"onCloseReturn"}})",
                       }));
}

TEST(JvmBridge, TextOutsideAsciiCrossesBothWays) {
    // UTF-8 on the script's side; the Java string holds "é" and a surrogate pair.
    JvmRun run = runJvm(lines({
        "register g name",
        "in {\"calling_method_name\":\"name\",\"calling_method_params\":\"caf\xC3\xA9 \xF0\x9F\x8D\xAA\"}",
        "frames 1",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, lines({R"(java got {"calling_method_name":"echo","calling_method_params":)"
                              R"({"data":"caf\u00E9 \uD83C\uDF6A","name":"name"}})"}));
}

TEST(JvmBridge, BannerSizeReportIsStoredAndAnsweredWithoutTheHandler) {
    JvmRun run = runJvm(lines({
        "register bannerSel returnFromBanner",
        "store adData",
        "store scaleY",
        R"(in {"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"90"}})",
        "say reported",
        "frames 2",
        "store adData",
        "store scaleY",
        "log",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // "hideAd" goes out at once; no echo follows, however many frames run.
    EXPECT_EQ(run.out, lines({
                           "store adData=<absent>",
                           "store scaleY=<absent>",
                           R"(java got {"calling_method_name":"hideAd"})",
                           "reported",
                           "store adData=90",
                           "store scaleY=true",
                           "log ad size form java 90.000000",
                           "log device scene height 640",
                           "log scale of scene 0.859375",
                           "log breaked here",
                       }));
}

TEST(JvmBridge, MalformedJsonWritesTheErrorLineAndNothingElse) {
    const std::string oneLine = R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"90")";
    const std::string twoLines = "{\"calling_method_name\":\n\"returnFromBanner\",,}";
    JvmRun run = runJvm(lines({
        "register bannerSel returnFromBanner",
        ("in " + oneLine).c_str(),
        "in-lines {\"calling_method_name\":\\n\"returnFromBanner\",,}",
        "in \"just a string\"",
        "frames 2",
        "store adData",
        "store scaleY",
        "log",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, parseErrorLine(oneLine) + parseErrorLine(twoLines) + parseErrorLine("\"just a string\""));
    EXPECT_NE(run.err.find("error: on line 2: "), std::string::npos) << run.err;
    EXPECT_EQ(run.out, lines({"store adData=<absent>", "store scaleY=<absent>"}));
}

TEST(JvmBridge, ManyMessagesInOneNativeCallLeaveNoReferencesBehind) {
    JvmRun run = runJvm(lines({"out-many 300 showAd", "say done"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "java got {\"calling_method_name\":\"showAd\"}\n";
    EXPECT_EQ(run.out, expected + "done\n");
}

TEST(JvmBridge, EmptyUnknownAndNamelessMessagesAreIgnored) {
    JvmRun run = runJvm(lines({
        "register bannerSel returnFromBanner",
        R"(out-unnamed {"a":"b"})",
        "out-unnamed",
        "out hideAd",
        // A size report under a name nobody answers is no report.
        R"(in {"calling_method_name":"noSuchHandler","calling_method_params":{"bundleid":"90"}})",
        R"(in {"calling_method_params":{"bundleid":"90"}})",
        R"(in {"calling_method_name":7,"calling_method_params":{"bundleid":"90"}})",
        R"(in ["returnFromBanner"])",
        "frames 2",
        "store adData",
        "log",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, lines({R"(java got {"calling_method_name":"hideAd"})", "store adData=<absent>"}));
}

TEST(JvmBridge, RegisteringInAGroupReplacesItsEntry) {
    JvmRun run = runJvm(lines({
        "register AdSelectors returnFromAD",
        "register bannerSel returnFromBanner",
        "register AdSelectors onCloseReturn",
        R"(in {"calling_method_name":"returnFromAD"})",
        R"(in {"calling_method_name":"onCloseReturn"})",
        R"(in {"calling_method_name":"returnFromBanner"})",
        "frames 1",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, lines({
                           R"(java got {"calling_method_name":"echo","calling_method_params":{"name":"onCloseReturn"}})",
                           R"(java got {"calling_method_name":"echo","calling_method_params":{"name":"returnFromBanner"}})",
                       }));
}

TEST(JvmBridge, AHandlerWhoseNodeIsGoneIsNeverCalled) {
    JvmRun run = runJvm(lines({
        "register AdSelectors onCloseReturn",
        "frames 1",
        // Queued while the node lives, due after it is gone.
        R"(in {"calling_method_name":"onCloseReturn"})",
        "drop-probe",
        "frames 2",
        R"(in {"calling_method_name":"onCloseReturn"})",
        "frames 2",
        "say done",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, lines({"done"}));
}

TEST(JvmBridge, AMessageFromAnotherJavaThreadIsHandledOnTheMainThread) {
    // The entry point hands it to the main thread's queue; the banner report's store
    // writes and "hideAd" happen in the next frame, on the thread that drives frames.
    JvmRun run = runJvm(lines({
        "register bannerSel returnFromBanner",
        R"(in-thread {"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"120"}})",
        "store adData",
        "say frame",
        "frames 1",
        "store adData",
    }));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, lines({"store adData=<absent>", "frame", R"(java got {"calling_method_name":"hideAd"})",
                              "store adData=120"}));
}

}  // namespace
