// The end-to-end page's list: the row name (sorted descending at start), and
// the row state, whose value is a text key shown in the page's language; the
// headers are text keys as well.
function listColumns() {
    return {
        columns: {
            name: { header: "e2e.header.name", text: "$(name)", sort: "descending", width: 160 },
            state: { header: "e2e.header.state", text: "e2e.state.$(state)", localizable: true }
        }
    };
}
