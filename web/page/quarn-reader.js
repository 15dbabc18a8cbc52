// @ts-check
// The screen's text for screen readers: a document beside the canvas that
// says what the screen shows whenever the program waits for a key (never on
// every frame of an animation). The menu is a list with its marked role
// selected; what changes is announced politely: the field being typed in as
// it changes, the marked role as it moves, any other screen once, whole.

const rows = 25, columns = 80;
const dark_grey = 8;     // the colour of the menu's unmarked lines
const menu_heading_row = 12, first_role_row = 13, last_role_row = 18;
const menu_first_column = 29, menu_width = 19;
const title_prompt_row = 23;

// Pictures drawn with blocks, shades, lines and boxes, and the middle dots of
// a field's free places: not text.
const drawing = /[\u2500-\u259f\u25a0\u25ac\u25b2\u25ba\u25bc\u25c4\u2219\u00b7\u2022\u25cb\u25d8\u25d9]/gu;

// A row's text pieces: drawing taken out, split where three or more blanks
// stand between words, letters spaced out for show written together.
/** @param {string} row */
function pieces(row) {
  return row.replace(drawing, ' ').split(/ {3,}/).map((piece) => piece.trim()).filter((piece) => piece !== '')
    .map((piece) => piece.replace(/\b\w(?: \w\b){2,}/gu, (letters) => letters.replaceAll(' ', '')));
}

/**
 * @param {HTMLElement} document_part   where the screen's text goes
 * @param {HTMLElement} field_part      what is announced (a polite live region)
 */
export function make_reader(document_part, field_part) {
  /** @type {string[]} */
  let shown = [];
  let prompt = false;

  /** @param {import('./quarn-run.js').screen_view} view */
  function refresh(view) {
    // Every glyph of the PC's character set is one UTF-16 unit: a row's
    // string has a unit for each cell.
    const lines = view.text.split('\n');
    const text_of = (/** @type {number} */ row) => lines[row - 1] ?? '';
    const colour_at = (/** @type {number} */ row, /** @type {number} */ column) => view.colours[(row - 1) * columns + column - 1];
    const menu_text = (/** @type {number} */ row) => text_of(row).slice(menu_first_column - 1, menu_first_column - 1 + menu_width);
    const menu = menu_text(menu_heading_row).includes('Select Choice');
    const editing = view.cursor.shown && text_of(view.cursor.row).includes('[');
    prompt = text_of(title_prompt_row).includes('Press A Key') || text_of(rows).includes('Press a key.');

    const parts = document.createDocumentFragment();
    /** @type {string[]} */
    const said = [];
    /** @param {string} text @param {string} [tag] @param {string} [class_name] */
    const add = (text, tag = 'p', class_name = '') => {
      const line = document.createElement(tag);
      if (class_name) line.className = class_name;
      line.textContent = text;
      parts.append(line);
      said.push(text);
    };
    let field = '';
    let marked = '';

    // The menu: the heading names the list, the marked role is the one not
    // in dark grey.
    const add_menu = () => {
      const list = document.createElement('ul');
      const heading = pieces(menu_text(menu_heading_row)).join(' ');
      list.setAttribute('role', 'listbox');
      list.setAttribute('aria-label', heading);
      said.push(heading);
      for (let role = first_role_row; role <= last_role_row; role += 1) {
        const first = menu_text(role).search(/[^ ]/);
        const selected = first >= 0 && colour_at(role, menu_first_column + first) !== dark_grey;
        const option = document.createElement('li');
        option.setAttribute('role', 'option');
        option.setAttribute('aria-selected', String(selected));
        option.textContent = pieces(menu_text(role)).join(' ');
        list.append(option);
        said.push(`${option.textContent}${selected ? ' (selected)' : ''}`);
        if (selected) marked = option.textContent;
      }
      parts.append(list);
    };

    for (let row = 1; row <= rows; row += 1) {
      let text = text_of(row);
      if (menu && row === menu_heading_row) add_menu();
      // The menu's rows without the menu, which is said as a list.
      if (menu && row >= menu_heading_row && row <= last_role_row) {
        text = `${text.slice(0, menu_first_column - 1)}${' '.repeat(menu_width)}${text.slice(menu_first_column - 1 + menu_width)}`;
      }
      const open = editing && row === view.cursor.row ? text.lastIndexOf('[', view.cursor.column - 1) : -1;
      const close = open >= 0 ? text.indexOf(']', open) : -1;
      if (close > open) {
        // The field: its label is the piece of the row before the bracket,
        // its text what stands between the brackets. A plain field's free
        // places are only the dots after its text; a mask's stay, they say
        // what is still to be typed.
        const before = pieces(text.slice(0, open));
        const label = before.pop() ?? '';
        const inside = text.slice(open + 1, close);
        const typed = /[()/-]/.test(inside) ? inside : inside.replace(/\u00b7+$/u, '');
        field = `${label} ${typed}`.trim();
        for (const piece of before) add(piece);
        add(field, 'p', 'editing');
        for (const piece of pieces(text.slice(close + 1))) add(piece);
        continue;
      }
      const found = pieces(text);
      // A form's title is its first row.
      if (editing && row === 1 && found.length > 0) add(found.join(' '), 'h2');
      else for (const piece of found) add(piece);
    }

    // The document is rebuilt only when what it says has changed.
    if (said.join('\n') !== shown.join('\n')) {
      shown = said;
      document_part.replaceChildren(parts);
    }
    const announced = editing ? field : menu ? marked : said.join(' ');
    if (field_part.textContent !== announced) field_part.textContent = announced;
  }

  return {
    refresh,
    // The screen asks for any key ("Press A Key" of the title, "Press a
    // key." of a notice): a tap on it is that key.
    prompt_waiting: () => prompt,
    text: () => shown.join('\n'),
  };
}
