// @ts-check
// The screen: the program's VGA picture on the canvas, as large as its place
// lets it be, and the page's parts arranged around it.
//
// Whole device pixels a picture pixel keep every pixel sharp, but between
// two whole scales much of the window can go unused (at 1280 x 800 the
// screen would stay 720 x 400). There the picture is drawn enlarged by the
// next whole factor, each pixel a square, and the browser smooths that down
// to the size that fits ("sharp bilinear"): edges blur by at most a device
// pixel. A switch keeps whole pixels only.

export const screen_width = 720;    // the VGA text screen, in pixels
export const screen_height = 400;
export const screen_columns = 80, screen_rows = 25;

const margin = 16;          // CSS pixels around the page's parts (none on a touch screen)
const panel_width = 400;    // the panel beside the screen, where there is room for it
const gap = 16, touch_gap = 8;   // between the parts (as quarn.css has them)

// Whole pixels are kept where they give at least this much of the size that
// fits; below it the screen is smoothed to the full size.
const whole_enough = 0.85;
// The panel stays beside the screen where the screen keeps at least this
// much of the size it has with the panel below it.
const beside_enough = 0.75;
// With the panel below, the screen leaves room for the panel's first row
// (its text and its switches, "Start again" among them) where it keeps at
// least this much of the size it has without: they are then seen without a
// scroll, and the keys' focus on them with them.
const panel_in_view_enough = 0.8;

const whole_pixels_key = 'quarn-whole-pixels';

/** @returns {boolean} */
export function whole_pixels_wanted() {
  try {
    return localStorage.getItem(whole_pixels_key) === '1';
  } catch {
    return false;
  }
}

/** @param {boolean} on */
export function remember_whole_pixels(on) {
  try {
    if (on) localStorage.setItem(whole_pixels_key, '1');
    else localStorage.removeItem(whole_pixels_key);
  } catch {
    // Storage refused: the switch holds for this visit.
  }
}

/** @param {HTMLCanvasElement} canvas */
export function make_screen(canvas) {
  // The program's picture at one pixel a pixel; the canvas shows it
  // enlarged by `factor` when the screen is smoothed.
  const picture = document.createElement('canvas');
  picture.width = screen_width;
  picture.height = screen_height;
  const picture_context = /** @type {CanvasRenderingContext2D} */ (picture.getContext('2d', { alpha: false }));
  let context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));
  let factor = 1;
  /** @type {ImageData | null} */
  let image = null;

  /** @param {number} x @param {number} y @param {number} width @param {number} height */
  const enlarge = (x, y, width, height) => {
    context.imageSmoothingEnabled = false;
    context.drawImage(picture, x, y, width, height, x * factor, y * factor, width * factor, height * factor);
  };

  return {
    /** Draws the rectangle of the program's RGBA picture, which lives in its memory.
     * @param {Uint8Array<ArrayBuffer>} heap @param {number} rgba @param {number} x @param {number} y
     * @param {number} width @param {number} height */
    show_pixels(heap, rgba, x, y, width, height) {
      if (image === null || image.data.buffer !== heap.buffer) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, rgba, screen_width * screen_height * 4),
                              screen_width, screen_height);
      }
      picture_context.putImageData(image, 0, 0, x, y, width, height);
      if (factor === 1) context.putImageData(image, 0, 0, x, y, width, height);
      else enlarge(x, y, width, height);
    },
    /** The canvas holds the picture enlarged by a whole factor (1: as it is).
     * @param {number} wanted */
    set_factor(wanted) {
      if (wanted === factor) return;
      factor = wanted;
      canvas.width = screen_width * factor;
      canvas.height = screen_height * factor;
      context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d', { alpha: false }));
      if (factor === 1) context.drawImage(picture, 0, 0);
      else enlarge(0, 0, screen_width, screen_height);
    },
    // The program's picture, one pixel a pixel (for the tests' comparisons).
    picture: () => picture_context.getImageData(0, 0, screen_width, screen_height),
  };
}

// A touch screen (a phone, a tablet): no margins, and the key bar.
export const touch_first = () => window.matchMedia('(pointer: coarse)').matches;

/**
 * The size for the room: the scale in CSS pixels per picture pixel, and the
 * whole factor the canvas is drawn at (1 where the browser enlarges it
 * pixel by pixel). `fits` 0 where not even one device pixel a pixel fits.
 * @param {number} width @param {number} height @param {boolean} whole_only
 * @returns {{ scale: number, factor: number, smooth: boolean }}
 */
export function scale_for(width, height, whole_only) {
  const ratio = window.devicePixelRatio || 1;
  const fits = Math.max(0, Math.min(width / screen_width, height / screen_height));
  const device = fits * ratio;
  const whole = Math.floor(device + 1e-9);
  if (whole >= 1 && (whole_only || whole >= device * whole_enough)) return { scale: whole / ratio, factor: 1, smooth: false };
  if (whole_only || device === 0) return { scale: 0, factor: 1, smooth: false };
  return { scale: fits, factor: Math.ceil(device), smooth: true };
}

// What the screen's room is: the window, or the part of it above an
// on-screen keyboard (the visual viewport, where the browser has one). A
// visual viewport made smaller by pinching (its scale above 1) is the
// reader's own enlargement: the screen keeps its size for it.
const room = () => {
  const visual = window.visualViewport;
  const width = document.documentElement.clientWidth;
  const keyboard_shown = visual !== null && visual !== undefined && visual.scale < 1.01;
  const height = keyboard_shown ? Math.min(window.innerHeight, visual.height) : window.innerHeight;
  return { width, height };
};

// How tall the panel's first row is, laid out below the screen: its text
// and its switches (the list of applications, which grows, may go on
// below the window's edge).
/** @param {HTMLElement} panel */
function panel_first_row(panel) {
  const top = panel.getBoundingClientRect().top;
  let bottom = top;
  for (const part of panel.querySelectorAll('.panel-about, .panel-controls')) {
    bottom = Math.max(bottom, part.getBoundingClientRect().bottom);
  }
  return bottom - top;
}

/**
 * Sizes the canvas and places the panel beside the screen or below it.
 * @param {{ canvas: HTMLCanvasElement, main: HTMLElement, keys: HTMLElement, panel: HTMLElement,
 *           screen: ReturnType<typeof make_screen>, whole_only: boolean }} parts
 */
export function fit_screen({ canvas, main, keys, panel, screen, whole_only }) {
  const touch = touch_first();
  const around = touch ? 0 : margin;
  const gap_between = touch ? touch_gap : gap;
  const { width: window_width, height: window_height } = room();
  const width = window_width - 2 * around;
  const height = window_height - 2 * around;
  // The key bar of a touch screen goes below the screen, except in
  // landscape: beside it, so that the screen fills the height.
  const beside_keys = touch && width > height;
  main.classList.toggle('keys-beside', beside_keys);
  // Beside the screen the key bar takes as many columns as its buttons
  // need to stay within the height.
  if (beside_keys) {
    const row_height = 44 + 6;
    const rows = Math.max(1, Math.floor((height + 6) / row_height));
    keys.style.setProperty('--key-rows', String(Math.min(rows, 4)));
  }
  const keys_shown = getComputedStyle(keys).display !== 'none';
  const keys_beside = beside_keys && keys_shown ? keys.offsetWidth + gap_between : 0;
  const keys_below = !beside_keys && keys_shown ? keys.offsetHeight + gap_between : 0;
  const beside = scale_for(width - keys_beside - panel_width - gap_between, height - keys_below, whole_only);
  const below = scale_for(width - keys_beside, height - keys_below, whole_only);
  const panel_beside = beside.scale > 0 && beside.scale >= below.scale * beside_enough;
  main.classList.toggle('panel-below', !panel_beside);
  let chosen = panel_beside ? beside : below;
  if (!panel_beside) {
    const room_left = height - keys_below - gap_between - panel_first_row(panel);
    const panel_in_view = scale_for(width - keys_beside, room_left, whole_only);
    if (panel_in_view.scale > 0 && panel_in_view.scale >= below.scale * panel_in_view_enough) chosen = panel_in_view;
  }
  // A window too small for the screen shows it at one device pixel a pixel
  // all the same, to be scrolled.
  const fallback = { scale: 1 / (window.devicePixelRatio || 1), factor: 1, smooth: false };
  const { scale, factor, smooth } = chosen.scale > 0 ? chosen : fallback;
  canvas.classList.toggle('smooth', smooth);
  screen.set_factor(factor);
  canvas.style.width = `${screen_width * scale}px`;
  canvas.style.height = `${screen_height * scale}px`;
}
