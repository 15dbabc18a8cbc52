// @ts-check
// The screen's text for screen readers: a document beside the canvas that
// says what the screen shows whenever the program waits for a key (never on
// every frame of an animation), and a polite live region told what matters,
// once: a form's title when it opens, each field when its turn comes (its
// section and label), then only what the typing changes; a short cue for a
// key the program did not take; the menu's title, the marked role and its
// place among the six; any other screen once, whole; and notices the page
// hands it (an application saved and downloaded).

const rows = 25, columns = 80;
const dark_grey = 8;     // the colour of the menu's unmarked lines
const menu_heading_row = 12, first_role_row = 13, last_role_row = 18;
const menu_first_column = 29, menu_width = 19;
const title_prompt_row = 23;
// A form's questions stand in two columns, the right one from this column
// on, with these labels; a row is read as two only where one of them
// stands there (a left field's answer can reach past the column).
const right_column = 40;
const right_labels = ['Address:', 'Line 2 :', 'Line 3 :', 'Sex:', 'Years Modeming:', 'Can You Call LD Boards:'];

export const refused_cue = 'not taken';

// Pictures drawn with blocks, shades, lines and boxes, and the middle dots of
// a field's free places: not text.
const drawing = /[\u2500-\u259f\u25a0\u25ac\u25b2\u25ba\u25bc\u25c4\u2219\u00b7\u2022\u25cb\u25d8\u25d9]/gu;
const free_place = '\u00b7';

// A row's text pieces: drawing taken out, split where three or more blanks
// stand between words, letters spaced out for show written together.
/** @param {string} row */
function pieces(row) {
  return row.replace(drawing, ' ').split(/ {3,}/).map((piece) => piece.trim()).filter((piece) => piece !== '')
    .map((piece) => piece.replace(/\b\w(?: \w\b){2,}/gu, (letters) => letters.replaceAll(' ', '')));
}

// A label or heading as it is spoken: one blank between words, no colon.
/** @param {string} text */
const spoken_label = (text) => text.replace(/\s+/g, ' ').replace(/\s*:$/, '').trim();

// A mask's text as it is spoken: the digits typed, one by one, each group
// after a comma ("(555)01" is "5 5 5, 0 1"); a plain text as it is.
/** @param {string} text @param {boolean} mask */
const spoken_text = (text, mask) => (mask ? text.split(/[()/-]/).filter((group) => group !== '')
  .map((group) => [...group].join(' ')).join(', ') : text);

// What a change of a field's text says: what was added, what was taken
// back, or the whole text where neither.
/** @param {string} before @param {string} after @param {boolean} mask */
function change_said(before, after, mask) {
  /** @param {string} text */
  const named = (text) => (text === ' ' ? 'space' : spoken_text(text, mask));
  if (after.startsWith(before)) return named(after.slice(before.length));
  if (before.startsWith(after)) return `${named(before.slice(after.length))} deleted`;
  return named(after);
}

/**
 * @param {HTMLElement} document_part   where the screen's text goes
 * @param {HTMLElement} field_part      what is announced (a polite live region)
 */
export function make_reader(document_part, field_part) {
  /** @type {string[]} */
  let shown = [];
  let prompt = false;
  let marked_role = -1;
  // What was announced last, to say only what changed.
  /** @type {{ kind: string, title: string, field: string, text: string, marked: number }} */
  let last = { kind: '', title: '', field: '', text: '', marked: -1 };
  let keys_given = false;
  /** @type {string[]} */
  let notices = [];
  /** @type {((row: number, column: number) => void) | null} */
  let cursor_moved = null;

  // A live region says a text when it changes: the same text twice is
  // given a different ending, unheard, so that it is said again.
  /** @param {string} text */
  const announce = (text) => {
    const said = [...notices, text].filter((part) => part !== '').join('. ');
    notices = [];
    if (said === '') return;
    field_part.textContent = field_part.textContent === said ? `${said}\u00a0` : said;
  };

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
    if (editing) cursor_moved?.(view.cursor.row, view.cursor.column);

    const parts = document.createDocumentFragment();
    /** @type {string[]} */
    const said = [];
    /** @param {string} text @param {string} [tag] */
    const add = (text, tag = 'p') => {
      const line = document.createElement(tag);
      line.textContent = text;
      parts.append(line);
      said.push(text);
      return line;
    };
    /** @type {{ label: string, section: string, text: string, mask: boolean, at: string } | null} */
    let field = null;
    let title = '';
    let menu_heading = '';
    /** @type {string[]} */
    const roles = [];
    marked_role = -1;

    // The menu: the heading names the list, the marked role is the one not
    // in dark grey; the list's active descendant is the marked role.
    const add_menu = () => {
      const list = document.createElement('ul');
      menu_heading = pieces(menu_text(menu_heading_row)).join(' ');
      list.id = 'screen-menu';
      list.setAttribute('role', 'listbox');
      list.setAttribute('aria-label', menu_heading);
      said.push(menu_heading);
      for (let role = first_role_row; role <= last_role_row; role += 1) {
        const first = menu_text(role).search(/[^ ]/);
        const selected = first >= 0 && colour_at(role, menu_first_column + first) !== dark_grey;
        const option = document.createElement('li');
        option.id = `screen-role-${role - first_role_row + 1}`;
        option.setAttribute('role', 'option');
        option.setAttribute('aria-selected', String(selected));
        option.textContent = pieces(menu_text(role)).join(' ').replace(/\s+/g, ' ');
        list.append(option);
        roles.push(option.textContent);
        said.push(`${option.textContent}${selected ? ' (selected)' : ''}`);
        if (selected) {
          marked_role = role - first_role_row;
          list.setAttribute('aria-activedescendant', option.id);
        }
      }
      parts.append(list);
    };

    // A field's section: the heading above the numbered lines it is one of,
    // and its place under it (its label where the label is its number).
    /** @param {number} row @returns {[string, number]} */
    const section_of = (row) => {
      for (let above = row - 1; above >= 2; above -= 1) {
        const text = text_of(above).trim();
        if (text === '') return ['', 0];
        if (!/^\d*:/.test(text)) return [spoken_label(pieces(text)[0] ?? ''), row - above];
      }
      return ['', 0];
    };

    for (let row = 1; row <= rows; row += 1) {
      let text = text_of(row);
      if (menu && row === menu_heading_row) add_menu();
      // The menu's rows without the menu, which is said as a list.
      if (menu && row >= menu_heading_row && row <= last_role_row) {
        text = `${text.slice(0, menu_first_column - 1)}${' '.repeat(menu_width)}${text.slice(menu_first_column - 1 + menu_width)}`;
      }
      // A form's title is its first row.
      if (editing && row === 1) {
        title = pieces(text).join(' ');
        if (title !== '') add(title, 'h2');
        continue;
      }
      // The questions' two columns are read one after the other.
      const right = text.slice(right_column - 1);
      const halves = editing && right_labels.some((label) => right.startsWith(label))
        ? [[0, right_column - 1], [right_column - 1, columns]] : [[0, columns]];
      for (const [from, to] of halves) {
        const half = text.slice(from, to);
        const cursor_at = view.cursor.column - 1 - from;
        const open = editing && row === view.cursor.row && cursor_at >= 0 && cursor_at <= half.length
          ? half.lastIndexOf('[', cursor_at) : -1;
        const close = open >= 0 ? half.indexOf(']', open) : -1;
        if (close <= open) {
          for (const piece of pieces(half)) add(piece);
          continue;
        }
        // The field: its label is the piece before the bracket, its text
        // what has been typed between the brackets (up to the first free
        // place: a mask's template is not what was typed).
        const before = pieces(half.slice(0, open));
        const label = spoken_label(before.pop() ?? '');
        const inside = half.slice(open + 1, close);
        const free = inside.indexOf(free_place);
        const typed = free >= 0 ? inside.slice(0, free) : inside;
        const mask = /[()/-]/.test(inside) && /^[\d()/\u00b7-]*$/.test(inside);
        const [section, place] = /^\d*$/.test(label) ? section_of(row) : ['', 0];
        field = { label: label || (place > 0 ? String(place) : ''), section, text: typed, mask, at: `${row}:${from + open}` };
        for (const piece of before) add(piece);
        const line = add(`${label}${label ? ': ' : ''}${spoken_text(typed, mask)}`.trim());
        line.className = 'editing';
        line.setAttribute('aria-current', 'true');
        for (const piece of pieces(half.slice(close + 1))) add(piece);
      }
    }

    // The document is rebuilt only when what it says has changed.
    if (said.join('\n') !== shown.join('\n')) {
      shown = said;
      document_part.replaceChildren(parts);
    }

    // What is announced.
    const given = keys_given;
    keys_given = false;
    if (field) {
      const name = [field.section, field.label].filter((part) => part !== '').join(', ');
      const text = spoken_text(field.text, field.mask);
      if (last.kind !== 'field' || last.title !== title) {
        announce(`${title}${/[.!?]$/.test(title) ? '' : '.'} ${name}${text ? `, ${text}` : ''}`);
      } else if (last.field !== field.at) {
        announce(`${name}${text ? `, ${text}` : ''}`);
      } else if (last.text !== field.text) {
        announce(change_said(last.text, field.text, field.mask));
      } else if (given) {
        announce(refused_cue);
      }
      last = { kind: 'field', title, field: field.at, text: field.text, marked: -1 };
    } else if (menu) {
      const place = `${roles[marked_role] ?? ''}, ${marked_role + 1} of ${roles.length}`;
      if (last.kind !== 'menu') announce(`${menu_heading}, ${place}`);
      else if (last.marked !== marked_role) announce(place);
      else if (given) announce(refused_cue);
      last = { kind: 'menu', title: '', field: '', text: '', marked: marked_role };
    } else {
      const whole = said.join(' ');
      if (last.kind !== 'screen' || last.text !== whole) announce(whole);
      last = { kind: 'screen', title: '', field: '', text: whole, marked: -1 };
    }
  }

  return {
    refresh,
    // A key has been given to the program: the next refresh says what it
    // changed, or that it was not taken.
    keys_given: () => { keys_given = true; },
    // Said before what the next refresh says (or at once, where no refresh
    // is to come).
    /** @param {string} text @param {boolean} [now] */
    notice(text, now = false) {
      notices.push(text);
      if (now) announce('');
    },
    /** @param {(row: number, column: number) => void} follow */
    follow_cursor: (follow) => { cursor_moved = follow; },
    // The screen asks for any key ("Press A Key" of the title, "Press a
    // key." of a notice): a tap on it is that key.
    prompt_waiting: () => prompt,
    // The menu's marked role, 0 to 5, or -1 where the menu is not shown.
    marked_role: () => marked_role,
    text: () => shown.join('\n'),
  };
}
