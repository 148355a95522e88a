// SDL sizes a high-DPI canvas's backing store as its CSS size times the device pixel ratio it
// asks for here: the device's own, or at most Module.ironwakeMaxPixelRatio when the page sets one
// (the browser then scales the canvas up to the screen).
mergeInto(LibraryManager.library, {
  emscripten_get_device_pixel_ratio: function() {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    var most = Module['ironwakeMaxPixelRatio'];
    return most > 0 ? Math.min(ratio, most) : ratio;
  },
});
