// Before the music module's code, in the AudioWorklet's scope: what that scope lacks and the
// module's runtime reads (a clock and a source of random bytes).
if (typeof globalThis.performance === 'undefined') {
  globalThis.performance = {now: () => currentTime * 1000};
}
if (typeof globalThis.crypto === 'undefined') {
  globalThis.crypto = {
    getRandomValues(array) {
      for (let i = 0; i < array.length; ++i) array[i] = (Math.random() * 256) | 0;
      return array;
    },
  };
}
