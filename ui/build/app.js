'use strict';
// Every script event the program raises, shown in arrival order.
const EVENTS = [
  '_promiseResolved', '_promiseRejected', 'applicationEnteredBackground', 'applicationEnteredForeground',
  'BackButtonPressed', 'LockUI', 'UnlockUI', 'OpenDeepLink', 'OnDeviceTokenChanged', 'OrientationChanged',
  'OnKeyboardUp', 'OnKeyboardDown', 'engineStarted', 'appBecameActive', 'appEnteredBackground',
  'appTerminated', 'receivedMemoryWarning', 'SetThumbnail', 'UpdateManuscriptSelection',
  'StopManuscriptPlaying', 'RenderProgress', 'SetCharacterThumbnail', 'availableContentChanged',
  'muxingStarted', 'bundleStatusChanged', 'CheckContentOnStartup', 'giveAdReward'
];
const received = [];
window.quorvaneEvents = received;
function show(name, args) {
  received.push({ name, args });
  const li = document.createElement('li');
  li.textContent = name + (args.length ? ' ' + JSON.stringify(args) : '');
  document.getElementById('events').appendChild(li);
}
for (const name of EVENTS) qv.on(name, (...args) => show(name, args));
qv.ready.then(() => qv.call('UIInitialized')).then(() => {
  document.getElementById('status').textContent = 'initialized';
}, (error) => {
  document.getElementById('status').textContent = 'failed: ' + error;
});
