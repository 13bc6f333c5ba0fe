// One record per drawn thing and per precision variant, by role: the one
// place their colours, names and dashes are written. The page's scripts
// import it; make_page.mjs writes the stylesheet's custom properties and the
// variants' descriptions from it; plots/assemble.cmake writes the pictures'
// palette from it; cmake/looks.cmake gives it to the C++ tests as a header.
//
// A medium's look: "page" (the canvases, and the stylesheet where a role has
// "dark", the dark theme's; the canvases keep "light", the dark theme inverts
// them) or "pictures" (gnuplot's palette: "gnuplot" its variable, "says" the
// palette's comment). "name" is the colour in words, which the page's and the
// docs' sentences use. A look { "like": id } is that record's: the same thing
// drawn twice, changed together. Within a medium no two records write the
// same colour (tests/page/looks_test.mjs).
//
// The variants' "about" is HTML for their list, with the build's facts filled
// in as make_page.mjs fills them (@TWINFLUX_STEP@).
//
// LOOKS below is JSON (CMake reads it with string(JSON)): no comments, no
// trailing commas, and nothing after its closing "};" line but code.
export const LOOKS = {
  "roles": [
    { "id": "trajectory0", "what": "trajectory 0",
      "page": { "light": "#1f5fbf", "dark": "#6d9ef0", "name": "blue" },
      "pictures": { "colour": "#0060b0", "name": "blue", "gnuplot": "blue", "says": "trajectory 0" } },
    { "id": "trajectory1", "what": "trajectory 1",
      "page": { "light": "#d9381e", "dark": "#ff7a5c", "name": "red" },
      "pictures": { "colour": "#e07800", "name": "orange", "gnuplot": "orange", "says": "trajectory 1" } },
    { "id": "together", "what": "both, where they still look as one line",
      "pictures": { "colour": "#202020", "name": "black", "gnuplot": "together", "says": "both, where they still look as one line" } },
    { "id": "rings", "what": "the common start and the moments' rings",
      "pictures": { "colour": "#000000", "name": "black", "gnuplot": "black", "says": "the common start, the moments' rings" } },
    { "id": "frame", "what": "the pictures' borders",
      "pictures": { "colour": "#808080", "name": "grey", "gnuplot": "frame_grey", "says": "borders" } },
    { "id": "marks", "what": "the marks where the separation first reaches 0.001 and 1",
      "page": { "like": "trajectory1" },
      "pictures": { "colour": "#606060", "name": "grey", "gnuplot": "mark_grey", "says": "the moments' lines and their words, the frame's time" } },
    { "id": "floor", "what": "the band of rounding below the floor",
      "page": { "light": "#ececec", "name": "grey" },
      "pictures": { "colour": "#e4e4e4", "name": "light grey", "gnuplot": "floor_grey", "says": "the band of rounding below the floor" } },
    { "id": "separation", "what": "the separation",
      "page": { "light": "#303030", "name": "dark grey" },
      "pictures": { "colour": "#404040", "name": "dark grey", "gnuplot": "separation_grey", "says": "the separation" } },
    { "id": "guide", "what": "growth at the largest Lyapunov exponent",
      "page": { "light": "#2a9d3a", "name": "green" },
      "pictures": { "colour": "#8a3fc0", "name": "purple", "gnuplot": "guide_purple", "says": "growth at the largest Lyapunov exponent" } },
    { "id": "shadow", "what": "the attractor behind the animation's dots",
      "pictures": { "colour": "#d0d0d0", "name": "light grey", "gnuplot": "shadow_grey", "says": "the attractor behind the animation's dots" } },
    { "id": "note", "what": "the animation's words on the band of rounding",
      "pictures": { "like": "marks", "gnuplot": "note_grey", "says": "the animation's words on the band of rounding" } },
    { "id": "marksWords", "what": "the marks' words",
      "page": { "light": "#8b1a0a", "name": "dark red" } },
    { "id": "lawMilli", "what": "the law's times of 0.001",
      "page": { "light": "#e08a00", "dark": "#f0a030", "name": "orange" } },
    { "id": "lawUnit", "what": "the law's times of 1",
      "page": { "like": "marks" } },
    { "id": "cloud", "what": "the cloud of starts and its diameter",
      "page": { "light": "#7b3fa0", "dark": "#c08ae0", "name": "purple" } },
    { "id": "current", "what": "the current time and Δy: the charts' cursor and marker, the law's rings; the focus outline, and the dark theme's links",
      "page": { "light": "#0b57d0", "dark": "#8ab4ff", "name": "blue" } },
    { "id": "muted", "what": "the charts' words and the captions",
      "page": { "light": "#595959", "dark": "#b4b4b4", "name": "grey" } },
    { "id": "grid", "what": "the charts' grid and the tables' rules",
      "page": { "light": "#e4e4e4", "dark": "#333", "name": "light grey" } },
    { "id": "attractor", "what": "the attractor in the 3D view: trajectory 0's whole path",
      "page": { "light": "rgba(120, 120, 120, 0.55)", "name": "grey" } },
    { "id": "box", "what": "the 3D view's box",
      "page": { "light": "#d0d0d0", "name": "light grey" } },
    { "id": "levels", "what": "the levels 0.001 and 1 and the law's slope",
      "page": { "light": "#9a9a9a", "name": "grey" } }
  ],
  "variants": [
    { "flag": "double", "number": 1, "member": "binary64", "label": "IEEE double",
      "page": { "like": "trajectory0" }, "dash": [], "swatch": "solid",
      "about": "The same step in the same order of operations, every operation in IEEE 754 binary64 (round to nearest, ties to even; no fused multiply-add): σ, ρ, β, <var>h</var> = @TWINFLUX_STEP@ and 1/6 the doubles nearest them, the state and each <var>k</var> doubles." },
    { "flag": "single", "number": 2, "member": "binary32", "label": "IEEE single",
      "page": { "like": "lawMilli" }, "dash": [6, 3], "swatch": "dashed",
      "about": "The same in IEEE 754 binary32, every operation and every stored value: σ, ρ, β and <var>h</var> the floats nearest the program's doubles (for 10, 28, 8/3 and @TWINFLUX_STEP@ also the floats nearest those numbers), 1/6 the float nearest 1/6, the start (0, 1, 1) exact." },
    { "flag": "half", "number": 3, "member": "half_step", "label": "Extended, half the step",
      "page": { "like": "cloud" }, "dash": [2, 2], "swatch": "dotted", "steps": 2,
      "about": "The program's own step with <var>h</var> = @TWINFLUX_STEP_half@ (half the program's double @TWINFLUX_STEP@, exactly): two steps a row of the table, compared at the rows." }
  ]
};

const RECORDS = new Map([...LOOKS.roles.map((r) => [r.id, r]), ...LOOKS.variants.map((v) => [v.flag, v])]);

// A record's look in a medium ("page" or "pictures"), following "like".
export function look(id, medium = 'page') {
  const own = RECORDS.get(id)?.[medium];
  if (!own) throw new Error(`roles.js: no ${medium} look for ${id}`);
  return own.like ? { ...look(own.like, medium), ...own, like: undefined } : own;
}

// Each role's page colour by id (the canvases'), and its name in words.
export const COLOUR = Object.freeze(Object.fromEntries(LOOKS.roles.filter((r) => r.page).map((r) => [r.id, look(r.id).light])));
export const COLOUR_NAME = Object.freeze(Object.fromEntries(LOOKS.roles.filter((r) => r.page).map((r) => [r.id, look(r.id).name])));
// The variants in their order: flag, number (web/precision.h), label,
// colour, dash (CSS pixels), swatch (its CSS border style) and steps (the
// variant's steps a row of the table; 1 where it says none).
export const VARIANTS = Object.freeze(LOOKS.variants.map((v) => Object.freeze({ ...v, steps: v.steps ?? 1, colour: look(v.flag).light })));
