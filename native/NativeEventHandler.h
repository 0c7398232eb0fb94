#pragma once
// The device's application-event library: the application registers one plain function per
// event and the library calls it, on a thread of its own, when the event happens. On Linux the
// program (signals, window) and the tests raise the events through the NativeEventHandler_Raise*
// functions, from any thread; the registered function runs on the raising thread.
//
// Text arguments are zero-terminated UTF-8 and valid only during the call. An event raised while
// no function is registered for it is held and delivered, in order, when one is registered.
#include <cstdint>

extern "C" {

typedef void (*simpleCallback)(void);
typedef void (*stringParameterCallback)(const char* text);
typedef void (*stringIntIntParameterCallback)(const char* text, int32_t first, int32_t second);
typedef void (*stringStringParameterCallback)(const char* first, const char* second);

// Registration, in the order the application registers them. A null function unregisters.
void SetEngineStartCallbackDelegate(stringParameterCallback callback);  // deep link
void SetMemoryCallbackDelegate(simpleCallback callback);
void SetEnteredBackgroundCallback(simpleCallback callback);
void SetEnteredForegroundCallback(simpleCallback callback);
void SetTerminatedCallback(simpleCallback callback);
void SetOnResolvedCallback(stringParameterCallback callback);            // share or save result JSON
void SetBackButtonCallback(simpleCallback callback);
void SetOnConfigChangedCallback(stringIntIntParameterCallback callback); // name, width, height
void SetDeviceTokenChangedCallback(stringParameterCallback callback);    // push token
void SetGoogleDriveRequestCallback(stringStringParameterCallback callback);  // request id, JSON
void SetGoogleDriveDownloadCallback(stringStringParameterCallback callback); // request id, JSON
void SetLockScreenCallback(simpleCallback callback);
void SetUnlockScreenCallback(simpleCallback callback);
void SetOnOpenDeepLinkCallback(stringParameterCallback callback);        // deep link

// Raising, from any thread.
void NativeEventHandler_RaiseEngineStart(const char* deepLink);
void NativeEventHandler_RaiseMemoryWarning(void);
void NativeEventHandler_RaiseEnteredBackground(void);
void NativeEventHandler_RaiseEnteredForeground(void);
void NativeEventHandler_RaiseTerminated(void);
void NativeEventHandler_RaiseOnResolved(const char* json);
void NativeEventHandler_RaiseBackButton(void);
void NativeEventHandler_RaiseConfigChanged(const char* configName, int32_t width, int32_t height);
void NativeEventHandler_RaiseDeviceTokenChanged(const char* token);
void NativeEventHandler_RaiseGoogleDriveRequestCompleted(const char* requestId, const char* json);
void NativeEventHandler_RaiseGoogleDriveDownloadCompleted(const char* requestId, const char* json);
void NativeEventHandler_RaiseLockScreen(void);
void NativeEventHandler_RaiseUnlockScreen(void);
void NativeEventHandler_RaiseOpenDeepLink(const char* deepLink);

// Forgets every registration and every held event (tests).
void NativeEventHandler_Reset(void);

} // extern "C"
