/*
 * Plays a vCenter server from text files in one folder, so that a test can script what the server
 * holds and how it answers. The connector checks the caller's settings against vcenter.txt and
 * hands out a connection, which in turn makes synchronizers and custom-fields managers. These
 * objects share one FixtureState through a shared_ptr, so a child still works after its connection
 * or connector is gone. Their calls pass FixtureState::Enter first, where the control interface
 * can count, hold or fail them. A synchronizer needs Start, then Stop or its last Release, to end
 * the thread that feeds the updater.
 */
#include "vcenter_connector_impl.h"

#include <infra_manager_schema/structures.h>

#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/storage_nodes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vcenter_connector {

namespace {

namespace mob = vzm::vcenter::mob_info;
using pyx::types::string8_t;
using Record = vzm::vcenter::IVcObjectInfoUpdaterTransaction::Record;
using Records = vzm::vcenter::IVcObjectInfoUpdaterTransaction::Records;

// Copies by length and not up to the first null, so a null byte inside the text is kept.
std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// Splits at any run of whitespace, so one word can't hold a space. An object line with "name=two
// words" yields a last word "words" without '=', which ParseObject refuses.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The lines of a text file without comments and blank lines; none when
// the file is missing.
std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // getline removes only the '\n', so a file with CRLF line ends would leave a '\r' at the
        // end of the last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The words serve only to judge the line: an indented "  # note" is skipped too, while a
        // kept line goes out with its own spacing.
        const std::vector<std::string> words = Words(line);
        if (!words.empty() && words[0][0] != '#')
            lines.push_back(line);
    }
    return lines;
}

// Tests only that the path exists, so an empty marker file is enough.
bool Exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// Turns each byte into one code unit, with no decoding of multi-byte text. The step through
// unsigned char matters where char is signed: byte 0xE9 would otherwise widen to 0xFFE9 and not to
// 0x00E9.
pyx::string16_t Wide(const std::string& text)
{
    pyx::string16_t out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// A parsed object line: kind, mob id, attributes.
struct ObjectLine
{
    std::string kind;
    std::string mobId;
    std::map<std::string, std::string> attributes;

    // A missing attribute reads as an empty string, the same as one written as "key=". Callers
    // can't tell the two apart.
    std::string Get(const char* key) const
    {
        auto found = attributes.find(key);
        return found == attributes.end() ? std::string() : found->second;
    }
};

// Starts reading at the word with index first: 0 for objects.txt, and 1 for updates.txt, where
// word 0 is the verb. "modify vm vm-1 name=renamed" with first 1 gives kind "vm", id "vm-1" and
// one attribute. On false the object may be partly filled and must not be used.
bool ParseObject(const std::vector<std::string>& words, size_t first, ObjectLine& object)
{
    if (words.size() < first + 2)
        return false;
    object.kind = words[first];
    object.mobId = words[first + 1];
    for (size_t i = first + 2; i < words.size(); ++i) {
        // Splits at the first '=', so a value may contain more of them. A key that comes twice
        // keeps its last value.
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos)
            return false;
        object.attributes[words[i].substr(0, equals)] = words[i].substr(equals + 1);
    }
    return true;
}

// Sets the fields that all kinds have in common and then copies the whole object into a record.
// Fields of a single kind must be set before the call, because the copy is the last step. T
// selects the structure's meta information and must be the concrete type, not a base.
template <class T>
Record Fill(pyx::IServiceLocator* locator, pyx::IAllocator* allocator, T& object,
            const ObjectLine& line, vzm::inventory::mob_type::Enum kind)
{
    object.mobId = line.mobId.c_str();
    // The fixture has one id per object, so the managed object reference and the mob id get the
    // same text.
    object.moRef = line.mobId.c_str();
    object.mobType = kind;
    object.parent = line.Get("parent").c_str();
    object.name = Wide(line.Get("name"));
    Record record;
    record.CopyFrom(&object, pyx::GetStructMetaInfo(locator, pyx::SerObjId_Unqualified<T>::eIID),
                    allocator);
    return record;
}

// The record of an object line; throws pyx::SystemException for an
// unknown kind.
Record MakeRecord(pyx::IServiceLocator* locator, pyx::IAllocator* allocator, const ObjectLine& line)
{
    using K = vzm::inventory::mob_type::Enum;
    // Each branch builds the concrete structure, sets what only that kind has and leaves the rest
    // to Fill. A new kind needs a branch here, or its line ends in the throw below.
    if (line.kind == "vcenter") {
        mob::VCenter o;
        o.uuid = line.Get("uuid").c_str();
        return Fill(locator, allocator, o, line, K::VirtualInfrastructure);
    }
    if (line.kind == "folder") {
        mob::Folder o;
        return Fill(locator, allocator, o, line, K::Folder);
    }
    if (line.kind == "datacenter") {
        mob::DataCenter o;
        o.hostFolder = line.Get("hostFolder").c_str();
        return Fill(locator, allocator, o, line, K::DataCenter);
    }
    if (line.kind == "compute" || line.kind == "cluster") {
        mob::ComputeResource o;
        // "compute" and "cluster" share one structure and one mob type; this flag alone tells them
        // apart.
        o.isCluster = line.kind == "cluster";
        return Fill(locator, allocator, o, line, K::ComputeResource);
    }
    if (line.kind == "host") {
        mob::Host o;
        return Fill(locator, allocator, o, line, K::Host);
    }
    if (line.kind == "pool") {
        mob::ResourcePool o;
        // Only the exact text "1" marks a root pool; "root=true" or no attribute gives false.
        o.isRoot = line.Get("root") == "1";
        return Fill(locator, allocator, o, line, K::ResourcePool);
    }
    if (line.kind == "vapp") {
        mob::VApp o;
        return Fill(locator, allocator, o, line, K::VApp);
    }
    if (line.kind == "vm") {
        mob::VirtualMachine o;
        o.parentResourcePool = line.Get("pool").c_str();
        return Fill(locator, allocator, o, line, K::VirtualMachine);
    }
    throw pyx::SystemException("vcenter_connector", __LINE__, pyx::eInvalidArgument,
                               u"Unknown object kind in the fixture");
}

// A counted object of one or more interfaces, freed by its last Release.
template <class... I> class Counted : public I...
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        // The count is kept in a local because m_refs is gone once the object has deleted itself.
        const uint32_t count = m_refs.Decrement();
        if (count == 0)
            delete this;
        return count;
    }

protected:
    // Protected, so code outside can't delete a counted object directly and has to go through
    // Release.
    virtual ~Counted() = default;
    // Answers for one interface T, either by its own id or by id 0. The reference is added before
    // the pointer is handed out and belongs to the caller. On a refusal *out stays as it was.
    template <class T> pyx::result_t Answer(pyx::iid_t iid, void** out)
    {
        if (iid != 0 && iid != T::IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = static_cast<T*>(this);
        return pyx::sOK;
    }

private:
    pyx::detail::RefCount m_refs;
};

// Feeds an updater from objects.txt and updates.txt on a thread of its own. The thread uses this
// object through a plain pointer without a reference, so it must be joined before the object goes.
class Synchronizer final : public Counted<vzm::vcenter::IVcObjectSynchronizer>
{
public:
    Synchronizer(std::shared_ptr<FixtureState> state, pyx::IServiceLocator* locator)
        : m_state(std::move(state)), m_locator(locator)
    {
        locator->GetInterface(pyx::IAllocator::IID, 0, m_allocator.Ref());
    }
    // Joins a thread that is still running. Destroying a joinable std::thread would end the
    // process, and Deliver would go on using freed members.
    ~Synchronizer() override { Halt(); }

    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        return Answer<vzm::vcenter::IVcObjectSynchronizer>(iid, out);
    }
    pyx::result_t NeedsRestart() override
    {
        const pyx::result_t gate = m_state->Enter(Call::NeedsRestart);
        if (PYX_FAILED(gate))
            return gate;
        // Both answers are success codes: 1 means the marker file is there, 0 that it isn't. The
        // file is looked up on each call, and a successful FixtureConnector::Connect removes it.
        return Exists(m_state->Folder() + "/needs_restart") ? 1 : 0;
    }
    pyx::result_t Start(vzm::vcenter::IVcObjectInfoUpdater* updater) override
    {
        const pyx::result_t gate = m_state->Enter(Call::Start);
        if (PYX_FAILED(gate))
            return gate;
        if (!updater)
            return pyx::eInvalidArgument;
        // The thread stays joinable after Deliver has finished by itself, so a second Start is
        // refused until Stop has joined the first. After a Stop, Start works again and delivers
        // from the beginning.
        if (m_thread.joinable())
            return pyx::eInvalidState;
        pyx::objptr_t<vzm::vcenter::IVcObjectInfoUpdater> held(updater);
        // Must be cleared before the thread starts: a flag left from an earlier Stop would make
        // Deliver return without building anything.
        m_stopping = false;
        // The smart pointer is captured by value, so the thread carries its own holder of the
        // updater and doesn't rely on the local one.
        m_thread = std::thread([this, held] { Deliver(held.get()); });
        return pyx::sOK;
    }
    pyx::result_t Stop() override
    {
        const pyx::result_t gate = m_state->Enter(Call::Stop);
        // Halts whatever the gate says, so a scripted failure of Stop changes the answer but still
        // ends the thread.
        Halt();
        return gate;
    }

private:
    // Sets the flag first and then waits for the thread. Deliver looks at the flag only before its
    // build and before its updates, so a transaction that has begun runs to its end and the join
    // waits for it. A repeated call does no harm, as a joined thread is no longer joinable.
    void Halt()
    {
        m_stopping = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // The tree in one build, then the scripted changes in one update.
    void Deliver(vzm::vcenter::IVcObjectInfoUpdater* updater)
    {
        // MakeRecord throws on an unknown kind, and an exception that left a thread function would
        // end the process, hence the guard around the whole body. Its result goes nowhere: from
        // outside, progress shows only in the commit count.
        pyx::Guarded([&]() -> pyx::result_t {
            const std::string folder = m_state->Folder();
            Records records;
            string8_t root;
            // The whole file is read into records before a transaction exists, so a malformed line
            // anywhere means that nothing is delivered.
            for (const std::string& text : Lines(folder + "/objects.txt")) {
                ObjectLine line;
                if (!ParseObject(Words(text), 0, line))
                    return pyx::eInvalidArgument;
                // The first object line names the root, so the order of lines in objects.txt
                // matters.
                if (root.empty())
                    root = line.mobId.c_str();
                records.push_back({string8_t(line.mobId.c_str()),
                                   MakeRecord(m_locator.get(), m_allocator.get(), line)});
            }
            // A missing or empty objects.txt ends here with success, without a commit and without
            // a look at updates.txt.
            if (m_stopping || records.empty())
                return pyx::sOK;
            pyx::objptr_t<vzm::vcenter::IVcObjectInfoUpdaterTransaction> transaction;
            pyx::result_t result = updater->CreateTransaction(transaction.Ref());
            if (PYX_SUCCEEDED(result))
                result = transaction->BuildNew(root, records);
            if (PYX_SUCCEEDED(result))
                result = transaction->Commit();
            if (PYX_FAILED(result))
                return result;
            // Counted only after Commit has succeeded, so a count of 1 means that the tree has
            // reached the updater.
            m_state->CountCommit();

            const std::vector<std::string> updates = Lines(folder + "/updates.txt");
            if (m_stopping || updates.empty())
                return pyx::sOK;
            // Lets go of the finished transaction before Ref() receives the new one; the updates
            // run in a transaction of their own.
            transaction.reset();
            result = updater->CreateTransaction(transaction.Ref());
            if (PYX_SUCCEEDED(result))
                result = transaction->BeginUpdate();
            // Applies the lines in file order. The result of a line is checked at the top of the
            // next round, and that of the last line after the loop. The first failure leaves
            // without Commit, so the changes before it aren't committed either.
            for (const std::string& text : updates) {
                if (PYX_FAILED(result))
                    return result;
                const std::vector<std::string> words = Words(text);
                // words[0] exists because Lines drops blank lines. A removal has no kind or
                // attributes, so it is handled before ParseObject, which would ask for both a kind
                // and an id.
                if (words[0] == "remove" && words.size() == 2) {
                    result = transaction->RemoveObject(string8_t(words[1].c_str()));
                    continue;
                }
                ObjectLine line;
                if (!ParseObject(words, 1, line))
                    return pyx::eInvalidArgument;
                // The record holds only what this line says. "modify vm vm-1 name=renamed"
                // therefore carries an empty parent and pool, not those from objects.txt.
                Record record = MakeRecord(m_locator.get(), m_allocator.get(), line);
                const string8_t parent(line.Get("parent").c_str());
                if (words[0] == "add") {
                    result = transaction->AddObject(parent, record);
                } else if (words[0] == "modify") {
                    // ModifyObject takes the old record beside the new one, so the updater is
                    // asked for it first; if it can't give it, the object isn't modified.
                    Record old;
                    result = transaction->GetObjectInfo(string8_t(line.mobId.c_str()), old);
                    if (PYX_SUCCEEDED(result))
                        result = transaction->ModifyObject(parent, old, record);
                } else {
                    return pyx::eInvalidArgument;
                }
            }
            if (PYX_SUCCEEDED(result))
                result = transaction->Commit();
            if (PYX_SUCCEEDED(result))
                m_state->CountCommit();
            return result;
        });
    }

    std::shared_ptr<FixtureState> m_state;
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::objptr_t<pyx::IAllocator> m_allocator;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// Keeps the custom fields in custom_fields.txt and nothing in memory: each call loads the file,
// and a change writes it back whole. Managers of different connections thus see each other's
// changes.
class FieldsManager final : public Counted<vzm::vcenter::IVcCustomFieldsManager>
{
public:
    explicit FieldsManager(std::shared_ptr<FixtureState> state) : m_state(std::move(state)) {}

    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        return Answer<vzm::vcenter::IVcCustomFieldsManager>(iid, out);
    }
    pyx::result_t Reserved3() override { return pyx::eNotImplemented; }
    pyx::result_t Reserved6() override { return pyx::eNotImplemented; }

    pyx::result_t GetAvailableFields(vzm::vcenter::VcCustomFieldDefinitions& fields) override
    {
        const pyx::result_t gate = m_state->Enter(Call::GetAvailableFields);
        if (PYX_FAILED(gate))
            return gate;
        return pyx::Guarded([&]() -> pyx::result_t {
            // Held from Load to the end of the call, so that no other manager saves in between.
            // Load takes the state's main mutex for a moment through Folder(), so the order is
            // fieldsMutex first and mutex second; taking them the other way round could deadlock.
            std::lock_guard<std::mutex> lock(m_state->fieldsMutex);
            const FieldStore store = Load();
            fields.clear();
            for (const auto& field : store.fields) {
                vzm::vcenter::VcCustomFieldDefinition definition;
                definition.key = field.first;
                definition.name = field.second.c_str();
                fields.push_back(definition);
            }
            return pyx::sOK;
        });
    }
    pyx::result_t AddField(const vzm::vcenter::VcCustomFieldDefinition& field,
                           int32_t* key) override
    {
        const pyx::result_t gate = m_state->Enter(Call::AddField);
        if (PYX_FAILED(gate))
            return gate;
        return pyx::Guarded([&]() -> pyx::result_t {
            const std::string name = S(field.name);
            // Load reads a name as one word, so a name with a space would come back cut short. It
            // is refused here instead.
            if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos)
                return pyx::eInvalidArgument;
            std::lock_guard<std::mutex> lock(m_state->fieldsMutex);
            FieldStore store = Load();
            // New keys start at 100 and go one above the highest known key. An empty file gives
            // 100, keys 100 and 104 give 105, and a lone key 7 still gives 100.
            int32_t next = 100;
            for (const auto& known : store.fields) {
                // A known name ends the call with the file unchanged and *key not written.
                if (known.second == name)
                    return pyx::eAlreadyDone;
                next = std::max(next, known.first + 1);
            }
            store.fields[next] = name;
            const pyx::result_t saved = Save(store);
            // The key is optional, and it is reported only once the file holds the new field.
            if (PYX_SUCCEEDED(saved) && key)
                *key = next;
            return saved;
        });
    }
    pyx::result_t SetField(const string8_t& mobId, int32_t key, const string8_t& value) override
    {
        const pyx::result_t gate = m_state->Enter(Call::SetField);
        if (PYX_FAILED(gate))
            return gate;
        return pyx::Guarded([&]() -> pyx::result_t {
            const std::string text = S(value);
            // A value may contain spaces, since it is the last item on its line, but a line break
            // would split the entry in two.
            if (mobId.empty() || text.find_first_of("\r\n") != std::string::npos)
                return pyx::eInvalidArgument;
            std::lock_guard<std::mutex> lock(m_state->fieldsMutex);
            FieldStore store = Load();
            // A value needs a defined field, so AddField has to come before SetField.
            if (store.fields.count(key) == 0)
                return pyx::eNotFound;
            // The pair of object and key is unique, so setting a field again replaces the earlier
            // value.
            store.values[{S(mobId), key}] = text;
            return Save(store);
        });
    }

private:
    struct FieldStore
    {
        std::map<int32_t, std::string> fields;
        std::map<std::pair<std::string, int32_t>, std::string> values;
    };

    std::string Path() const { return m_state->Folder() + "/custom_fields.txt"; }

    // Reads two kinds of lines, "field 100 Protection" and "value vm-1 100 protected now". A line
    // with another tag or with missing parts is skipped without an error, and a missing file gives
    // an empty store. Callers hold fieldsMutex.
    FieldStore Load() const
    {
        FieldStore store;
        for (const std::string& line : Lines(Path())) {
            std::istringstream in(line);
            std::string tag;
            in >> tag;
            if (tag == "field") {
                int32_t key = 0;
                std::string name;
                if (in >> key >> name)
                    store.fields[key] = name;
            } else if (tag == "value") {
                std::string mobId, value;
                int32_t key = 0;
                if (in >> mobId >> key) {
                    // Skips the blank after the key and takes the rest of the line, so the value
                    // keeps its inner spaces.
                    std::getline(in >> std::ws, value);
                    store.values[{mobId, key}] = value;
                }
            }
        }
        return store;
    }
    // Writes a new file beside the old one and renames it over the old one, so a failed write
    // leaves the last good file in place. Only what Load understood is written: comments and other
    // lines disappear with the first change. Callers hold fieldsMutex.
    pyx::result_t Save(const FieldStore& store) const
    {
        const std::string path = Path();
        const std::string temporary = path + ".new";
        {
            std::ofstream out(temporary, std::ios::trunc);
            for (const auto& field : store.fields)
                out << "field " << field.first << ' ' << field.second << '\n';
            for (const auto& value : store.values)
                out << "value " << value.first.first << ' ' << value.first.second << ' '
                    << value.second << '\n';
            // The stream remembers earlier errors, so this one test covers a failed open and
            // failed writes as well as the flush. The block then closes the file before the
            // rename.
            if (!out.flush())
                return pyx::eUnspecifiedError;
        }
        return std::rename(temporary.c_str(), path.c_str()) == 0 ? pyx::sOK
                                                                 : pyx::eUnspecifiedError;
    }

    std::shared_ptr<FixtureState> m_state;
};

// Holds no data of its own: it passes the shared state on to the objects it makes, which keep no
// pointer back to it.
class Connection final : public Counted<vzm::vcenter::IVcConnection>
{
public:
    Connection(std::shared_ptr<FixtureState> state, pyx::IServiceLocator* locator)
        : m_state(std::move(state)), m_locator(locator)
    {
    }

    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        return Answer<vzm::vcenter::IVcConnection>(iid, out);
    }
    pyx::result_t Reserved3() override { return pyx::eNotImplemented; }
    pyx::result_t Reserved4() override { return pyx::eNotImplemented; }
    pyx::result_t GetObjectSynchronizer(vzm::vcenter::IVcObjectSynchronizer** out) override
    {
        const pyx::result_t gate = m_state->Enter(Call::GetObjectSynchronizer);
        if (PYX_FAILED(gate))
            return gate;
        if (!out)
            return pyx::eInvalidArgument;
        *out = new Synchronizer(m_state, m_locator.get()); // its count starts at 1: the caller's
        return pyx::sOK;
    }
    pyx::result_t GetCustomFieldsManager(vzm::vcenter::IVcCustomFieldsManager** out) override
    {
        const pyx::result_t gate = m_state->Enter(Call::GetCustomFieldsManager);
        if (PYX_FAILED(gate))
            return gate;
        if (!out)
            return pyx::eInvalidArgument;
        *out = new FieldsManager(m_state); // its count starts at 1: the caller's
        return pyx::sOK;
    }
    pyx::result_t GetUuid(string8_t& uuid) override
    {
        const pyx::result_t gate = m_state->Enter(Call::GetUuid);
        if (PYX_FAILED(gate))
            return gate;
        // Read from vcenter.txt on each call; without a uuid line the call still succeeds, with an
        // empty text.
        uuid = m_state->Server("uuid").c_str();
        return pyx::sOK;
    }

private:
    std::shared_ptr<FixtureState> m_state;
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
};

} // namespace

// --- the shared state --------------------------------------------------------------

pyx::result_t FixtureState::Enter(Call call)
{
    const size_t index = static_cast<size_t>(call);
    std::unique_lock<std::mutex> lock(mutex);
    // Counted before any wait or failure, so CallCount includes calls that are held or made to
    // fail.
    ++counts[index];
    if (holds[index]) {
        // Announces the held call, which wakes WaitUntilHeld. The wait gives up the mutex, so the
        // control calls can still get in to release it. The predicate looks only at this call's
        // own flag, because one condition variable serves them all.
        ++waiting[index];
        changed.notify_all();
        changed.wait(lock, [&] { return !holds[index]; });
        --waiting[index];
    }
    // Read after the wait, so a code set with FailCall while the call is held takes effect on it.
    return failures[index];
}

// Returns a copy made under the lock, so a UseFolder on another thread can't change the text in
// use. The mutex isn't recursive: neither this nor Server may be called with it held.
std::string FixtureState::Folder()
{
    std::lock_guard<std::mutex> lock(mutex);
    return folder;
}

std::string FixtureState::Server(const char* key)
{
    for (const std::string& line : Lines(Folder() + "/vcenter.txt")) {
        const size_t equals = line.find('=');
        // Compares the whole text before the first '=' with the key, so "user" doesn't match
        // "username=x". The first matching line wins, and the value may itself contain '='.
        if (equals != std::string::npos && line.compare(0, equals, key) == 0)
            return line.substr(equals + 1);
    }
    return std::string();
}

void FixtureState::CountCommit()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++commits;
    changed.notify_all();
}

// --- the connector -----------------------------------------------------------------

FixtureConnector::FixtureConnector(pyx::IServiceLocator* locator)
    : ObjectRootEx(locator), m_state(std::make_shared<FixtureState>())
{
    // No lock is needed, as nothing else knows the new state yet. Without the variable the folder
    // stays empty until UseFolder sets it.
    if (const char* folder = std::getenv(kFixtureVariable))
        m_state->folder = folder;
}

pyx::result_t FixtureConnector::Check(Call call, const vzm::vcenter::VcConnectionSettings& settings)
{
    {
        // The settings are stored before the gate, so LastSettings also shows those of a call that
        // is held, made to fail or refused. The block ends the lock before Enter, which takes the
        // same mutex.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->lastSettings = settings;
    }
    const pyx::result_t gate = m_state->Enter(call);
    if (PYX_FAILED(gate))
        return gate;
    // The address is compared first, so a wrong address together with a wrong password answers
    // eNotFound and not eAccessDenied. The match is exact, without trimming.
    if (S(settings.address) != m_state->Server("address"))
        return pyx::eNotFound;
    if (S(settings.userName) != m_state->Server("user") ||
        S(settings.password) != m_state->Server("password"))
        return pyx::eAccessDenied;
    return pyx::sOK;
}

pyx::result_t FixtureConnector::CheckConnection(const vzm::vcenter::VcConnectionSettings& settings)
{
    return Check(Call::CheckConnection, settings);
}

pyx::result_t FixtureConnector::Connect(const vzm::vcenter::VcConnectionSettings& settings,
                                        vzm::vcenter::IVcConnection** connection)
{
    // A null target returns before Check, so such a call is neither counted nor stored as the last
    // settings.
    if (!connection)
        return pyx::eInvalidArgument;
    *connection = nullptr;
    // A refused connect returns before the unlink, so only an accepted one clears the restart
    // marker. A marker that isn't there makes unlink fail, which is ignored.
    const pyx::result_t checked = Check(Call::Connect, settings);
    if (PYX_FAILED(checked))
        return checked;
    ::unlink((m_state->Folder() + "/needs_restart").c_str());
    return pyx::Guarded([&]() -> pyx::result_t {
        *connection =
            new Connection(m_state, GetServiceLocator()); // its count starts at 1: the caller's
        return pyx::sOK;
    });
}

// Takes effect at the next file access, also for connections already handed out, since they ask
// the shared state for the folder each time.
pyx::result_t FixtureConnector::UseFolder(const char* folder)
{
    if (!folder)
        return pyx::eInvalidArgument;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->folder = folder;
    return pyx::sOK;
}

pyx::result_t FixtureConnector::FailCall(Call call, pyx::result_t code)
{
    // Count is the size of the state's arrays, so this test keeps the index inside them.
    if (call >= Call::Count)
        return pyx::eInvalidArgument;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The code stays in force for each later call of this kind until another replaces it; 0 lets
    // the calls pass again.
    m_state->failures[static_cast<size_t>(call)] = code;
    return pyx::sOK;
}

pyx::result_t FixtureConnector::HoldCall(Call call, bool hold)
{
    if (call >= Call::Count)
        return pyx::eInvalidArgument;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->holds[static_cast<size_t>(call)] = hold;
    // Wakes the held calls to look at their flag again. Releasing a kind lets go of all its
    // waiting calls at once.
    m_state->changed.notify_all();
    return pyx::sOK;
}

pyx::result_t FixtureConnector::WaitUntilHeld(Call call, uint32_t timeoutMs)
{
    if (call >= Call::Count)
        return pyx::eInvalidArgument;
    const size_t index = static_cast<size_t>(call);
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // Returns at once if a call is already held, so it doesn't matter whether the call or this
    // wait comes first. A timeout of 0 only looks at the present state.
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_state->waiting[index] > 0; })
               ? pyx::sOK
               : pyx::eOperationTimeout;
}

uint32_t FixtureConnector::CallCount(Call call)
{
    if (call >= Call::Count)
        return 0;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->counts[static_cast<size_t>(call)];
}

// A full delivery adds 2, one for the tree and one for the updates; without updates it adds 1. The
// sum covers all synchronizers of this connector.
uint32_t FixtureConnector::Commits()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->commits;
}

pyx::result_t FixtureConnector::LastSettings(vzm::vcenter::VcConnectionSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    settings = m_state->lastSettings;
    return pyx::sOK;
}

pyx::result_t CreateConnector(pyx::IServiceLocator* locator, const char* folder,
                              vzm::vcenter::IVcConnector** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    *out = nullptr;
    using Object = pyx::Object<FixtureConnector, pyx::LocatorObjectFactory>;
    Object* created = nullptr;
    const pyx::result_t result = Object::CreateObject(locator, &created);
    if (PYX_FAILED(result))
        return result;
    // A given folder replaces the one from the environment; null keeps that one. The new object
    // then passes to the caller as it is, with no further AddRef or Release.
    if (folder)
        created->UseFolder(folder);
    *out = static_cast<vzm::vcenter::IVcConnector*>(created);
    return pyx::sOK;
}

} // namespace vcenter_connector
