// The URL filtering windows: the column of the exclusion list and the
// summary of the threat categories the filter acts on.

// The URL as typed, edited in place.
function urlExclusionColumns() {
    return {
        columns: {
            url: { header: "url.exclusions.header.url", text: "$(url)", editable: true, width: 360 }
        }
    };
}

// The categories switched on, named in the window's language, or the text
// that none is.
function urlCategoriesText(vm, view) {
    var names = [];
    if (vm.IsUrlFilteringWmufEnabled)
        names.push(view.Localize("url.categories.malicious.short"));
    if (vm.IsUrlFilteringPhishingEnabled)
        names.push(view.Localize("url.categories.phishing.short"));
    if (vm.IsUrlFilteringWmufAdwareEnabled)
        names.push(view.Localize("url.categories.adware.short"));
    if (vm.IsUrlFilteringWmufOtherEnabled)
        names.push(view.Localize("url.categories.other.short"));
    if (names.length == 0)
        return view.Localize("url.categories.none");
    return view.Localize("url.categories.summary", { categories: names.join(", ") });
}
