package peer;

import com.tamblewick.Quillbrook.AndroidNDKHelper;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/**
 * A real JVM on the other side of the bridge. It loads the core's shared library (which
 * installs the JNI channel), then the test hooks, and runs the script on standard input.
 *
 * The Java main thread is the engine's main thread: it sends messages in through the
 * native entry point and drives the frames, so a handler runs when the script says
 * "frames". Everything the core sends arrives in RecieveCppMessage and is printed as
 * "java got JSON".
 *
 * Script lines:
 *   register GROUP NAME   a probe handler for NAME in GROUP; it sends back
 *                         "echo" {"name": NAME, "data": what it received}
 *   in JSON               the rest of the line through the native entry point
 *   in-lines JSON         the same with each two-character "\\n" turned into a line break
 *   in-thread JSON        the same, called from a second Java thread
 *   frames N              N frames of 1/30 s
 *   out NAME [JSON]       the core sends NAME with the params JSON converted to engine values
 *   out-unnamed [JSON]    the same with an empty method name
 *   out-many N NAME       the core sends NAME N times within one native call
 *   store KEY             prints "store KEY=VALUE" ("<absent>" when unset)
 *   log                   prints the engine log lines written since the last "log"
 *   drop-probe            removes the probe handlers' target node from the scene
 *   say TEXT              prints TEXT
 */
public final class JvmPeer {
    static native void setUp(String dataDir);
    static native void tearDown();
    static native void register(String group, String name);
    static native void frames(int count);
    static native void send(String name, String paramsJson);
    static native void sendMany(int count, String name);
    static native String store(String key);
    static native String takeLog();
    static native void dropProbe();

    public static void main(String[] args) throws Exception {
        if (args.length != 3) {
            System.err.println("usage: JvmPeer CORE_LIBRARY HOOKS_LIBRARY DATA_DIR");
            System.exit(2);
        }
        System.load(args[0]);
        System.load(args[1]);
        AndroidNDKHelper.setReceiver(message -> System.out.println("java got " + message));
        setUp(args[2]);

        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        for (String line; (line = in.readLine()) != null; ) {
            int space = line.indexOf(' ');
            String word = space < 0 ? line : line.substring(0, space);
            String rest = space < 0 ? "" : line.substring(space + 1);
            switch (word) {
                case "register": {
                    String[] parts = rest.split(" ", 2);
                    register(parts[0], parts[1]);
                    break;
                }
                case "in":
                    AndroidNDKHelper.CPPNativeCallHandler(rest);
                    break;
                case "in-lines":
                    AndroidNDKHelper.CPPNativeCallHandler(rest.replace("\\n", "\n"));
                    break;
                case "in-thread": {
                    Thread t = new Thread(() -> AndroidNDKHelper.CPPNativeCallHandler(rest));
                    t.start();
                    t.join();
                    break;
                }
                case "frames":
                    frames(Integer.parseInt(rest.trim()));
                    break;
                case "out": {
                    String[] parts = rest.split(" ", 2);
                    send(parts[0], parts.length > 1 ? parts[1] : "");
                    break;
                }
                case "out-many": {
                    String[] parts = rest.split(" ", 2);
                    sendMany(Integer.parseInt(parts[0]), parts[1]);
                    break;
                }
                case "out-unnamed":
                    send("", rest);
                    break;
                case "store":
                    System.out.println("store " + rest + "=" + store(rest));
                    break;
                case "log":
                    for (String l : takeLog().split("\n")) {
                        if (!l.isEmpty()) System.out.println("log " + l);
                    }
                    break;
                case "drop-probe":
                    dropProbe();
                    break;
                case "say":
                    System.out.println(rest);
                    break;
                case "":
                    break;
                default:
                    throw new IllegalArgumentException("unknown script line: " + line);
            }
        }
        tearDown();
        System.out.flush();
    }
}
