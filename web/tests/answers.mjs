// The answers the form tests type: the coder's form, field by field
// (Backspace takes back a typo, the name fields capitalise word starts, the
// phone and date fields fill masks, an arrow is passed by, accented letters).
export const coder_fields = [
  'night owx{Backspace}l', 'jos\u00e9 nu\u00f1ez', '12 harbour lane', 'port elliot', '',
  '5550142377', '55501{ArrowLeft}99001', '031476', 'f', '14400', '4', 'assembler, pascal',
  'lone wolf of the cellar', 'mira holtz', '', 'The Cellar (555)013-3841', '', '',
  'I write fast vector routines', '\u00fcber alles', '',
];
// From the title: a key, then down twice to the coder's role and Enter.
export const to_coder_form = ' {ArrowDown}{ArrowDown}{Enter}';
export const coder_keys = to_coder_form + coder_fields.map((field) => `${field}{Enter}`).join('');
