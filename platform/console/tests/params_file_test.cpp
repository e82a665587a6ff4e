/*
 * Tests the text format for parameter trees and the files that hold it. Trees are written, read
 * back and compared bit by bit, and damaged texts must be refused with the position of the fault.
 * The file tests check that a save replaces the whole file, that oversized files are refused and
 * that leftovers of killed writers are removed. One of them forks child processes and kills them,
 * and relies on flock to tell a live writer from a dead one.
 */
#include <console/params_file.h>

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// The console error a call raises: code and message.
template <class Call> std::pair<int, std::string> Raised(Call&& call)
{
    // Like a plain code check, but the message is kept too, because tests look for positions and
    // limits in it. No error gives 0 and an empty message.
    try {
        call();
    } catch (VDERR::Error* error) {
        std::pair<int, std::string> out{error ? error->GetCode() : -1, ""};
        // The message belongs to the error, so it is converted into a separate string before the
        // release below.
        if (error && error->GetMessage())
            out.second = VDSTD::W2A(error->GetMessage());
        if (error)
            error->Release();
        return out;
    }
    return {0, ""};
}

// Takes over the caller's reference to the value, so a factory result can be passed in directly;
// the params keep the value alive afterwards.
void Put(Params& params, const char16_t* name, Value* adopted)
{
    CAutoPtr<Value> value(adopted);
    params.SetValue(name, value.get());
}

double DoubleBits(uint64_t bits)
{
    double value;
    // Copies the bit pattern. A cast would convert the number instead: DoubleBits(1) is the
    // smallest subnormal, not 1.0.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

float FloatBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Every kind of value the console has, and the awkward ones among them.
CAutoPtr<Params> EveryKind()
{
    CAutoPtr<VDPAR::ValuesFactory> f(VDPAR_CreateValuesFactory());
    CAutoPtr<Params> p(VDPAR_CreateParams());
    // A low surrogate with no high one before it, and a high one at the end. W2A raises kBadText
    // for such text, so the format has to carry it another way.
    const char16_t lone[] = {u'a', 0xDC00, u'b', 0xD800, 0};
    const unsigned char bytes[] = {0x00, 0xFF, 0x10};
    Put(*p, u"z-first", f->CreateEmpty()); // order is kept, not sorted
    Put(*p, u"text", f->CreateString(u"quote \" backslash \\ tab \t grüß 😀"));
    Put(*p, u"empty text", f->CreateString(u""));
    // Null text and empty text are different values and must not merge on the way through the
    // file; the same goes for dates, blobs and containers below.
    Put(*p, u"no text", f->CreateString(nullptr));
    Put(*p, u"lone surrogates", f->CreateString(lone));
    Put(*p, u"flag", f->CreateBool(true));
    Put(*p, u"int min", f->CreateInt(std::numeric_limits<int32_t>::min()));
    Put(*p, u"long min", f->CreateLong(std::numeric_limits<int64_t>::min()));
    Put(*p, u"long max", f->CreateLong(std::numeric_limits<int64_t>::max()));
    Put(*p, u"when", f->CreateDateTime(-1));
    // The control character and the byte 0xFF, which is not valid UTF-8, must survive although the
    // format is text.
    Put(*p, u"date", f->CreateDate("2024-01-02 \x01\xFF"));
    Put(*p, u"no date", f->CreateDate(nullptr));
    Put(*p, u"blob", f->CreateBlob(bytes, 3));
    Put(*p, u"empty blob", f->CreateBlob(nullptr, 0));
    // -0.0 == 0.0 holds for doubles, so only a comparison of bits notices a lost sign.
    Put(*p, u"minus zero", f->CreateDouble(-0.0));
    // A NaN with extra low bits set: printing it merely as "nan" would lose 0x123.
    Put(*p, u"nan payload", f->CreateDouble(DoubleBits(0x7FF8000000000123ULL)));
    Put(*p, u"subnormal", f->CreateDouble(DoubleBits(1)));
    Put(*p, u"float nan", f->CreateFloat(FloatBits(0xFFC00001u)));
    Put(*p, u"no container", f->CreateParamsValue(nullptr));
    CAutoPtr<Params> nested(VDPAR_CreateParams());
    Put(*nested, u"", f->CreateInt(1)); // the empty name
    Put(*p, u"nested", f->CreateParamsValue(nested.get()));
    Put(*p, u"empty array", f->CreateArray(0));
    // Only elements 3 and 4 are set; 0 to 2 stay unset, and the length of 5 must be kept as well.
    CAutoPtr<Value> sparse(f->CreateArray(5));
    sparse->SetAt(3, CAutoPtr<Value>(f->CreateString(u"three")).get());
    CAutoPtr<Params> inArray(VDPAR_CreateParams());
    Put(*inArray, u"x", f->CreateBool(false));
    sparse->SetAt(4, CAutoPtr<Value>(f->CreateParamsValue(inArray.get())).get());
    p->SetValue(u"sparse", sparse.get());
    return p;
}

// Asked in both directions, so that an entry present in only one of the trees is noticed even if
// Compare were to walk the names of just one side.
bool SameBits(const Params& a, const Params& b)
{
    // Compare treats values by type and bit pattern, recursively.
    return a.Compare(&b) == 0 && b.Compare(&a) == 0;
}

TEST(ParamsFile, EveryTreeSurvivesAWriteAndARead)
{
    CAutoPtr<Params> tree = EveryKind();
    const std::string text = VDPAR::WriteParamsText(tree.get());
    CAutoPtr<Params> back(VDPAR::ReadParamsText(text));
    EXPECT_TRUE(SameBits(*tree, *back)) << text;
    VDSTD::AKWSTRARR names;
    back->GetNames(&names);
    // Must stop the test here, since At(0) raises an error on an empty array.
    ASSERT_GT(names.count, 0u);
    EXPECT_EQ(std::u16string(names.At(0)), u"z-first");
    // The names are copies owned by the array and are given back explicitly.
    VDSTD_FreeArrayWSTR(&names);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(VDPAR::WriteParamsText(back.get()), text);
}

TEST(ParamsFile, NestingIsLimited)
{
    // The root counts as level 1, so a depth of 3 gives the root and two containers below it.
    auto nested = [](size_t depth) {
        CAutoPtr<Params> root(VDPAR_CreateParams());
        Params* current = root.get();
        for (size_t level = 1; level < depth; ++level) {
            CAutoPtr<Params> child(VDPAR_CreateParams());
            Put(*current, u"n", VDPAR::CreateValue(child.get()));
            // The child's CAutoPtr ends with this round, but the value just put into the parent
            // still holds the container, so the pointer stays usable.
            current = child.get();
        }
        return root;
    };
    CAutoPtr<Params> deepest = nested(VDPAR::kMaxParamsDepth);
    const std::string text = VDPAR::WriteParamsText(deepest.get());
    CAutoPtr<Params> back(VDPAR::ReadParamsText(text));
    EXPECT_TRUE(SameBits(*deepest, *back));

    // The writer enforces the limit itself, so it cannot produce a file that the reader would
    // refuse for its depth.
    CAutoPtr<Params> tooDeep = nested(VDPAR::kMaxParamsDepth + 1);
    EXPECT_EQ(Raised([&] { VDPAR::WriteParamsText(tooDeep.get()); }).first,
              VDERR::kParamsFileSyntax);
    // The same text by hand: one more level than allowed.
    std::string deeper = "VDPARAMS 1\n";
    // Each round opens one container and the "{}" below adds the innermost. If the limit were 3,
    // this would give four levels.
    for (size_t i = 0; i < VDPAR::kMaxParamsDepth; ++i)
        deeper += "{\"n\": params ";
    deeper += "{}";
    for (size_t i = 0; i < VDPAR::kMaxParamsDepth; ++i)
        deeper += "}";
    EXPECT_EQ(Raised([&] { CAutoPtr<Params> p(VDPAR::ReadParamsText(deeper)); }).first,
              VDERR::kParamsFileSyntax);
}

TEST(ParamsFile, TheReaderIsStrictAndNamesThePosition)
{
    struct Row
    {
        const char* text;
        // Part of the expected message. Rows that give only a line leave the column open.
        const char* where;
    };
    // Each row breaks one rule. 2147483648 is one above the largest int, and its first digit
    // stands in column 12. Other rows repeat a name, use index 2 in an array of 2, list indices
    // out of order, cut a UTF-8 sequence short after C3, or add a second tree after the first.
    // 16777217 is 2^24 + 1.
    const Row rows[] = {
        {"VDPARAMS 1\n{\n  \"a\": int 5\n", "line 4, column 1"}, // truncated
        {"VDPARAMS 2\n{}\n", "line 1, column 1"},
        {"VDPARAMS 1\n{\n  \"a\": int 2147483648\n}\n", "line 3, column 12"},
        {"VDPARAMS 1\n{\n  \"a\": int 1\n  \"a\": int 2\n}\n", "line 4, column 3"},
        {"VDPARAMS 1\n{\n  \"a\": number 1\n}\n", "line 3, column 8"},
        {"VDPARAMS 1\n{\n  \"a\": string \"x\\u0000\"\n}\n", "line 3"},
        {"VDPARAMS 1\n{\n  \"a\": array 2 [\n    2: int 1\n  ]\n}\n", "line 4"},
        {"VDPARAMS 1\n{\n  \"a\": array 3 [\n    1: int 1\n    0: int 1\n  ]\n}\n", "line 5"},
        {"VDPARAMS 1\n{\n  \"a\": blob \"ABC\"\n}\n", "line 3"},
        {"VDPARAMS 1\n{\n  \"a\": double 0x1\n}\n", "line 3"},
        {"VDPARAMS 1\n{\n  \"\xC3\": int 1\n}\n", "line 3"},
        {"VDPARAMS 1\n{}\n{}\n", "line 3, column 1"},
        {"VDPARAMS 1\n{\n  \"a\": array 16777217 [\n  ]\n}\n", "line 3"},
    };
    for (const Row& row : rows) {
        // Adds the text of the row to a failure message, since all rows share the same checks.
        SCOPED_TRACE(row.text);
        const auto raised = Raised([&] { CAutoPtr<Params> p(VDPAR::ReadParamsText(row.text)); });
        EXPECT_EQ(raised.first, VDERR::kParamsFileSyntax);
        EXPECT_NE(raised.second.find(row.where), std::string::npos) << raised.second;
    }
}

TEST(ParamsFile, FilesAreReplacedWhole)
{
    testsupport::TempFolder env;
    const std::string path = env / "policy.vdparams";
    {
        std::ofstream old(path);
        old << "something else entirely";
    }
    // Set explicitly so that the umask has no say in the starting mode. The 0600 expected below
    // then shows that the new file does not inherit the mode of the old one.
    chmod(path.c_str(), 0644);
    CAutoPtr<Params> tree = EveryKind();
    VDPAR::WriteParamsFile(path, tree.get());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    CAutoPtr<Params> back(VDPAR::ReadParamsFile(path));
    EXPECT_TRUE(SameBits(*tree, *back));

    EXPECT_EQ(Raised([&] { CAutoPtr<Params> p(VDPAR::ReadParamsFile(path + ".missing")); }).first,
              VDERR::kParamsFileIo);
    // The folder does not exist, so the writer cannot create anything there and must report it as
    // an input/output error.
    EXPECT_EQ(Raised([&] { VDPAR::WriteParamsFile(env / "no/such/dir/x", tree.get()); }).first,
              VDERR::kParamsFileIo);
    // The failed write left the old file alone.
    CAutoPtr<Params> still(VDPAR::ReadParamsFile(path));
    EXPECT_TRUE(SameBits(*tree, *still));
}

// A file above the bound is refused before it is read, with the bound in
// the message: the settings files' 64 MiB, or a caller's own.
TEST(ParamsFile, AFileAboveTheBoundIsRefused)
{
    testsupport::TempFolder env;
    const std::string path = env / "records.vdparams";
    CAutoPtr<Params> tree(VDPAR_CreateParams());
    // 1536 * 1024 ASCII characters take 1.5 MiB, which lies between the two bounds used below: 1
    // << 20 is 1 MiB and 2 << 20 is 2 MiB.
    Put(*tree, u"padding", VDPAR::CreateValue(std::u16string(1536 * 1024, u'x').c_str()));
    VDPAR::WriteParamsFile(path, tree.get());
    const auto refused = Raised([&] { CAutoPtr<Params> p(VDPAR::ReadParamsFile(path, 1 << 20)); });
    EXPECT_EQ(refused.first, VDERR::kParamsFileSyntax);
    EXPECT_EQ(refused.second, "The file is larger than 1 MiB");
    CAutoPtr<Params> read(VDPAR::ReadParamsFile(path, 2 << 20));
    EXPECT_TRUE(SameBits(*tree, *read));
    // The settings bound.
    {
        std::ofstream big(path, std::ios::binary | std::ios::trunc);
        // Seeking to the bound and writing one byte makes the file one byte too large without
        // writing 64 MiB of data.
        big.seekp(std::streamoff(VDPAR::kMaxParamsFileSize));
        big.put('\n');
    }
    const auto settings = Raised([&] { CAutoPtr<Params> p(VDPAR::ReadParamsFile(path)); });
    // The content is no valid tree either, so this message shows that the size is checked before
    // the text is parsed.
    EXPECT_EQ(settings.second, "The file is larger than 64 MiB");
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The directory is listed in no particular order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Writers killed in mid-write leave temporary files; the next save removes
// those whose writer is gone (nobody holds their lock) and keeps a live
// writer's, other names and other files' temporaries. The file is always
// whole.
TEST(ParamsFile, TheNextSaveRemovesTemporariesOfDeadWriters)
{
    testsupport::TempFolder env;
    const std::string path = env / "policy.params";
    CAutoPtr<VDPAR::ValuesFactory> f(VDPAR_CreateValuesFactory());
    CAutoPtr<Params> large(VDPAR_CreateParams());
    // Twenty thousand entries make one write slow enough for the kill below to land in the middle
    // of it.
    for (int i = 0; i < 20000; ++i) {
        const std::string name = "entry " + std::to_string(i);
        Put(*large, VDSTD::A2W(name.data(), name.size()).c_str(),
            f->CreateString(u"a value long enough to take a while to write"));
    }
    VDPAR::WriteParamsFile(path, large.get());
    // A fixed seed gives the same series of delays in each run.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        // The child does nothing but save and never leaves the loop, so it cannot run on into the
        // rest of the test.
        if (child == 0) {
            for (;;)
                VDPAR::WriteParamsFile(path, large.get());
        }
        // Between 2 and about 62 ms, so that the kills hit different stages of a write.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 60000));
        // SIGKILL cannot be caught, so the child has no chance to remove its temporary file.
        kill(child, SIGKILL);
        int status = 0;
        // Waits until the child is really gone; by then its files are closed and its locks
        // released.
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    {
        // Three near misses: a temporary of this file with no lock on it, a name with a different
        // kind of suffix, and a temporary that belongs to another file.
        std::ofstream(env / "policy.params.De4dXy") << "left by a dead writer";
        std::ofstream(env / "policy.params.old") << "not a temporary";
        std::ofstream(env / "other.params.De4dXy") << "another file's";
    }
    // A live writer holds its temporary file's lock.
    const std::string live = env / "policy.params.L1ve00";
    std::ofstream(live) << "being written";
    const int liveFd = open(live.c_str(), O_RDONLY);
    ASSERT_GE(liveFd, 0);
    // An flock lock belongs to the open file, not to the process, so the save below finds this
    // file locked even though the same process holds the lock.
    ASSERT_EQ(flock(liveFd, LOCK_EX), 0);

    CAutoPtr<Params> small(VDPAR_CreateParams());
    Put(*small, u"saved", f->CreateBool(true));
    VDPAR::WriteParamsFile(path, small.get());
    // The complete list is compared, so leftovers from the twenty killed writers would show up
    // here too.
    EXPECT_EQ(NamesIn(env.Path()),
              (std::vector<std::string>{"other.params.De4dXy", "policy.params",
                                        "policy.params.L1ve00", "policy.params.old"}));
    CAutoPtr<Params> back(VDPAR::ReadParamsFile(path));
    EXPECT_TRUE(SameBits(*small, *back));

    // Once its writer is gone, it goes too.
    close(liveFd);
    VDPAR::WriteParamsFile(path, small.get());
    EXPECT_EQ(NamesIn(env.Path()), (std::vector<std::string>{"other.params.De4dXy", "policy.params",
                                                             "policy.params.old"}));
}

} // namespace
