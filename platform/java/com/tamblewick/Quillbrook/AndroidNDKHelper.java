package com.tamblewick.Quillbrook;

/**
 * The platform side's end of the game core's message bridge.
 *
 * Messages are compact JSON objects {"calling_method_name": ..., "calling_method_params": ...}.
 * The core sends by calling {@link #RecieveCppMessage} (looked up by name and signature from
 * native code, so neither may change); the platform sends with {@link #CPPNativeCallHandler},
 * on the engine's main (drawing) thread.
 */
public final class AndroidNDKHelper {
    /** Whoever acts on the core's messages: the advertising, gallery and store-page code. */
    public interface Receiver {
        void onCppMessage(String message);
    }

    private static volatile Receiver receiver;

    private AndroidNDKHelper() {}

    /** Installs the receiver of outgoing messages; null drops them. */
    public static void setReceiver(Receiver r) {
        receiver = r;
    }

    /** Called by the core, on its main thread, with one outgoing message. */
    public static void RecieveCppMessage(String message) {
        Receiver r = receiver;
        if (r != null) {
            r.onCppMessage(message);
        }
    }

    /** Hands one message to the core. Call it on the engine's main thread. */
    public static native void CPPNativeCallHandler(String message);
}
