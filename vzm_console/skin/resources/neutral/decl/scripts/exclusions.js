// The file exclusions windows: the list's columns, the import and export of
// the list through a file chosen by the administrator, and the texts that
// tell why an exclusion cannot be accepted. Functions that run later, from a
// button, take the view model and the view as arguments; the others run in
// the calling form's context ("ctl" the view, "context" the view model).

// The columns of the exclusion list: the path, its kind and, for folders,
// whether the subfolders are excluded too.
function exclusionListColumns() {
    return {
        columns: {
            path: { header: "exclusions.column.path", text: "$(path)", sort: "ascending", width: 170 },
            kind: { header: "exclusions.column.kind", text: "exclusions.kind.$(pathType)",
                    localizable: true, width: 95 },
            recursive: { header: "exclusions.column.recursive",
                         text: "exclusions.recursive.$(pathType).$(isRecursive)",
                         localizable: true, width: 110 }
        }
    };
}

// Shows what a file operation of the page `vm` in the window `view`
// answered: nothing for "Ok", else the text of the result key in the label
// "fileResult".
function exclusionsShowFileResult(view, result, operation) {
    var label = child(view, "fileResult");
    if (result === "Ok" || result === "") {
        label.text = "";
        label.visible = false;
        return;
    }
    label.text = view.Localize("exclusions." + operation + ".failed") + " " +
        view.Localize("exclusions.result." + result);
    label.visible = true;
}

function exclusionsImport(vm, view) {
    var path = vm.SelectFile(view.Localize("exclusions.import.caption"),
                             view.Localize("exclusions.import.filter"), "", "FileExclusions");
    if (path === "")
        return;
    exclusionsShowFileResult(view, vm.ImportExclusionPaths(path), "import");
}

function exclusionsExport(vm, view) {
    var path = vm.SelectFileNew(view.Localize("exclusions.export.caption"),
                                view.Localize("exclusions.export.filter"), "", "FileExclusions");
    if (path === "")
        return;
    exclusionsShowFileResult(view, vm.ExportExclusionPaths(path), "export");
}

// Why the exclusion dialog cannot be accepted (empty while it can).
function exclusionPathStateText() {
    switch (context.ModelState) {
    case 33: return tr("exclusions.path.state.empty");          // NotInitialized
    case 12: return tr("exclusions.path.state.reserved");       // Found
    case 8: return tr("exclusions.path.state.wildcardFolder");  // InvalidArgument
    default: return "";
    }
}
