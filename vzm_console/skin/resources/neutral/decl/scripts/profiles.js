// The protection profile windows: the profile list page of a group policy,
// the new profile and rename dialogs and the removal question. The helpers
// take the view model ("context") and the view ("ctl") as arguments, since
// they also run from signal handlers, after the form's processing.

// The columns of the profile list: the name, and whether an assignment of
// the policy uses the profile.
function profileListColumns() {
    return {
        columns: {
            name: { header: "profiles.list.header.name", text: "$(name)", sort: "ascending", width: 190 },
            state: { header: "profiles.list.header.state", text: "profiles.list.state.$(state)",
                     localizable: true, width: 90 }
        }
    };
}

// The text of a file operation's result key ("Ok", "FileNotFound" ...).
// `okKey` names the text of success.
function profileResultText(ctl, result, okKey) {
    if (result == "Ok")
        return ctl.Localize(okKey);
    var known = ["AccessDenied", "NotMatched", "NotFound", "OperationCanceled", "MediaError",
                 "InvalidState", "FileNotFound", "Prohibited"];
    for (var i = 0; i < known.length; ++i)
        if (known[i] == result)
            return ctl.Localize("profiles.result." + result);
    return ctl.Localize("profiles.result.InternalError");
}

// Asks for the file and writes the settings of the current profile into
// it; the outcome is shown in `label`.
function profileListExport(context, ctl, label) {
    var path = context.SelectFileNew(ctl.Localize("profiles.export.caption"),
                                     ctl.Localize("profiles.file.filter"), "", "ProfileExport");
    if (path == "")
        return;
    if (path.indexOf(".") < 0 || path.lastIndexOf(".") < path.lastIndexOf("/"))
        path = path + ".json";
    var result = context.ExportProfileSettings(path);
    label.text = profileResultText(ctl, result, "profiles.export.result.Ok");
    label.visible = true;
}

// Asks for the file the new profile's settings come from.
function profileNewBrowse(context, ctl) {
    var path = context.SelectFile(ctl.Localize("profiles.import.caption"),
                                  ctl.Localize("profiles.file.filter"),
                                  context.ImportProfileSettingsFilePath, "ProfileImport");
    if (path != "")
        context.ImportProfileSettingsFilePath = path;
}

// OK of the new profile dialog: appends the profile (from the file when
// asked) and closes the dialog; a failed import is shown in `label` and
// the dialog stays open.
function profileNewAccept(context, ctl, label) {
    if (context.DoImportProfileSettings) {
        if (context.ImportProfileSettingsFilePath == "") {
            label.text = ctl.Localize("profiles.new.file.missing");
            label.visible = true;
            return;
        }
        var result = context.ImportNewProfile(context.ImportProfileSettingsFilePath);
        if (result != "Ok") {
            label.text = profileResultText(ctl, result, "profiles.import.result.Ok");
            label.visible = true;
            return;
        }
    } else if (!context.AddNewProfile()) {
        label.text = ctl.Localize("profiles.new.name.hint");
        label.visible = true;
        return;
    }
    ctl.accept();
}
