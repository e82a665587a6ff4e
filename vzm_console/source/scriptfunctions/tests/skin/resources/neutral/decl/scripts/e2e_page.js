// The end-to-end page's list: the row name (sorted descending at start), and
// the row state, whose value is a text key shown in the page's language.
function listColumns() {
    return {
        columns: {
            name: { header: "Name", text: "$(name)", sort: "descending", width: 160 },
            state: { header: "State", text: "e2e.state.$(state)", localizable: true }
        }
    };
}
