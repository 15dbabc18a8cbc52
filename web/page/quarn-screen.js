// @ts-check
// The screen: the program's VGA picture on the canvas, as large as the window
// lets it be with every pixel sharp, and the page's parts arranged around it.

export const screen_width = 720;    // the VGA text screen, in pixels
export const screen_height = 400;

const margin = 16;          // CSS pixels around the page's parts (none on a touch screen)
const panel_width = 400;    // the panel beside the screen, where there is room for it
const gap = 16, touch_gap = 8;   // between the parts (as quarn.css has them)

/** @param {HTMLCanvasElement} canvas */
export function make_screen(canvas) {
  const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));
  /** @type {ImageData | null} */
  let image = null;
  return {
    /** Draws the rectangle of the program's RGBA picture, which lives in its memory.
     * @param {Uint8Array<ArrayBuffer>} heap @param {number} rgba @param {number} x @param {number} y
     * @param {number} width @param {number} height */
    show_pixels(heap, rgba, x, y, width, height) {
      if (image === null || image.data.buffer !== heap.buffer) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, screen_width * screen_height * 4),
                              screen_width, screen_height);
      }
      context.putImageData(image, 0, 0, x, y, width, height);
    },
  };
}

// A touch screen (a phone, a tablet): the screen fills the room it has (at
// two or three device pixels to the CSS pixel, nearest-neighbour scaling
// stays sharp at any factor); elsewhere it takes whole device pixels per
// pixel of the picture.
export const touch_first = () => window.matchMedia('(pointer: coarse)').matches;

// The largest size for the room: the scale in CSS pixels per picture pixel,
// 0 where not even one device pixel a pixel fits.
/** @param {number} width @param {number} height @param {boolean} fill */
function scale_for(width, height, fill) {
  const fits = Math.max(0, Math.min(width / screen_width, height / screen_height));
  if (fill) return fits;
  const ratio = window.devicePixelRatio || 1;
  return Math.floor(fits * ratio + 1e-9) / ratio;
}

// Sizes the canvas and places the panel beside the screen or below it,
// whichever shows the screen larger (beside when both do as well).
/** @param {HTMLCanvasElement} canvas @param {HTMLElement} main @param {HTMLElement} keys */
export function fit_screen(canvas, main, keys) {
  const fill = touch_first();
  const around = fill ? 0 : margin;
  const gap_between = fill ? touch_gap : gap;
  const width = document.documentElement.clientWidth - 2 * around;
  const height = window.innerHeight - 2 * around;
  // The typing box (and on a touch screen the key bar) goes below the
  // screen, except on a touch screen in landscape: beside it, so that the
  // screen fills the height.
  const beside_keys = fill && width > height;
  main.classList.toggle('keys-beside', beside_keys);
  const keys_beside = beside_keys ? keys.offsetWidth + gap_between : 0;
  const keys_below = beside_keys ? 0 : keys.offsetHeight + gap_between;
  const beside = scale_for(width - keys_beside - panel_width - gap_between, height - keys_below, fill);
  const below = scale_for(width - keys_beside, height - keys_below, fill);
  const panel_beside = beside > 0 && beside >= below;
  // A window too small for the screen shows it at one device pixel a pixel
  // all the same, to be scrolled.
  const scale = (panel_beside ? beside : below) || 1 / (window.devicePixelRatio || 1);
  main.classList.toggle('panel-below', !panel_beside);
  canvas.style.width = `${screen_width * scale}px`;
  canvas.style.height = `${screen_height * scale}px`;
}
