// Helpers that every form's scripts may call. They run in the calling
// form's context: "ctl" is the view, "context" the view model and "This"
// the widget whose "initscript" runs. Scripts are UTF-8.

// The page's text of `key`, with the view model's properties as the text's
// parameters ("%Name%" is the view model's property Name).
function tr(key) {
    return ctl.Localizer.Localize(key, { vm: context });
}

// Shows `widget` while the view model's bool at `path` (for example
// "context.HasWarning") is true, and hides it while it is false. Answers
// whether the binding was made.
function showWhen(widget, path) {
    return bind(path, widget, "visible");
}

// Fills the combo box `combo` with the keys of the enum property at `path`
// (for example "context.Mode") and binds the two both ways: the combo box
// shows the property's value, and a choice writes the chosen key back.
function enumCombo(combo, path) {
    fill_combo(combo, path);
    bind_combo(combo, path);
}
