/*
 * Tests the certificate prompt by putting a question on a worker thread while the test thread
 * plays the GUI thread. The fixture's view manager stands in for the real windows: it records the
 * requested id and properties, and writes a verdict to the model when the window runs modally.
 * Tests steer it through the fixture's fields, then compare the returned verdict, the recorded
 * data and the traces. Some tests call CheckValidity directly, where the thread, the timing or the
 * certificate itself is what matters.
 */
#include "qt/actions/certificate_validation_user_prompt.h"

#include "framework/tests/queue_sync_context.h"
#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "tests/certificate_test_support.h"

#include <certificateviews/certificatelogiccreationparameters.h>
#include <framework/ui/base/creation_parameters.h>

#include <QObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Verdict = services::CertificateValidityLogicResult;
using Findings = services::CertificateValidateResults;

// A parent view whose visibility a test can switch off, to reach the refusal for an unusable
// parent.
class VisibleView : public uitest::FakeView
{
public:
    bool IsVisible() override { return visible; }
    bool visible = true;
};

class CertificatePromptTest : public ::testing::Test
{
protected:
    CertificatePromptTest()
    {
        // The prompt member already exists when this body runs, so it cannot have picked up the
        // context at construction. It has to find the context when a question is asked.
        framework::SetGuiSyncContext(context);
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            if (throwOnCreate)
                throw std::runtime_error("no such form");
            // An unexpected form id yields no view, so a wrongly chosen window shows up as a wrong
            // verdict as well as a missing entry in windows.
            if (id != "SSLCertificateWarning" && id != "SSLNoCertificateWarning")
                return boost::shared_ptr<framework::ui::IView>();
            windows.push_back(id);
            shown = p->m_properties;
            auto model = withModel ? boost::make_shared<QObject>() : boost::shared_ptr<QObject>();
            auto window = boost::make_shared<uitest::FakeView>(model);
            window->modalResult = modalResult;
            // The fields are read when the window runs, not when it is created. An invalid verdict
            // leaves the model's property unset, which simulates a window closed without a choice.
            window->onModal = [this, model] {
                if (onModal)
                    onModal();
                if (model && verdict.isValid())
                    model->setProperty("ValidationVerdict", verdict);
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
    }
    // Clears the process-wide context so that the next test does not find this fixture's queue.
    ~CertificatePromptTest() override { framework::SetGuiSyncContext(nullptr); }

    // Asks on a worker thread while this thread serves as the GUI thread.
    Verdict::Type Ask(const Findings& findings)
    {
        auto answer = std::async(std::launch::async, [&] {
            return prompt->CheckValidity(findings, u"intaro.lab", u"cn.lab",
                                         services::CertificateHolder(), {});
        });
        while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
            context->RunAll();
        return answer.get();
    }
    std::vector<int> Results() const
    {
        std::vector<int> results;
        for (const QVariant& value : shown.value("ValidationResults").toList())
            results.push_back(value.toInt());
        return results;
    }

    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    uitest::ScopedViewManager views;
    boost::shared_ptr<vzm_test::QueueSyncContext> context =
        boost::make_shared<vzm_test::QueueSyncContext>();
    boost::shared_ptr<VisibleView> parent = boost::make_shared<VisibleView>();
    // Declared after parent because members are initialized in order of declaration and the prompt
    // is created from it.
    boost::shared_ptr<services::ICertificateValidityLogic> prompt =
        ui::actions::CreateCertificateValidationUserPrompt(parent);

    std::vector<std::string> windows;
    QVariantMap shown;
    // With these defaults a question that opens a window is answered IgnoreAndInstall, since 2 is
    // that verdict. Tests change only the field they are about.
    QVariant verdict = 2;
    int modalResult = 1;
    bool withModel = true;
    bool throwOnCreate = false;
    std::function<void()> onModal;
};

Findings F(std::initializer_list<int> values)
{
    Findings findings;
    for (int value : values)
        findings.insert(static_cast<services::CertificateValidateResult::Type>(value));
    return findings;
}

TEST_F(CertificatePromptTest, FindingsChooseTheWindowAndItsResults)
{
    struct Case
    {
        Findings findings;
        const char* window; // "" for none
        std::vector<int> results;
    };
    // No findings, or 0 alone, open no window. Finding 6 gives result 10, but beside 23 the other
    // window opens with 1 only. 18, 19 and 20 share result 0, which is listed once. 4 and 99 give
    // 2 and 1, and the comparison includes their order.
    const std::vector<Case> cases = {
        {F({}), "", {}},
        {F({0}), "", {}},
        {F({0, 6}), "SSLCertificateWarning", {10}},
        {F({6, 23}), "SSLNoCertificateWarning", {1}},
        {F({18, 19, 20}), "SSLCertificateWarning", {0}},
        {F({4, 99}), "SSLCertificateWarning", {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Ask appends to windows and leaves shown from the previous window, so both are emptied
        // for each case.
        windows.clear();
        shown.clear();
        const Verdict::Type answer = Ask(c.findings);
        if (c.window[0] == '\0') {
            EXPECT_EQ(Verdict::Ok, answer);
            EXPECT_TRUE(windows.empty());
            continue;
        }
        EXPECT_EQ(Verdict::IgnoreAndInstall, answer);
        ASSERT_EQ(std::vector<std::string>{c.window}, windows);
        EXPECT_EQ(c.results, Results());
        // The window is given 3 to begin with, the value that counts as Cancel in the verdict test
        // below.
        EXPECT_EQ(3, shown.value("ValidationVerdict").toInt());
        EXPECT_EQ("intaro.lab", shown.value("ServerAddress").toString());
        // A missing key and an empty value both read as "" here, so this accepts either for the
        // window without a certificate.
        EXPECT_EQ(std::string(c.window) == "SSLNoCertificateWarning" ? "" : "cn.lab",
                  shown.value("CnName").toString().toStdString());
        EXPECT_FALSE(shown.contains("Thumbprint")) << "an empty holder has no thumbprint";
        EXPECT_FALSE(shown.contains("InstalledThumbprint"));
    }
    EXPECT_TRUE(
        base.Traced("No result for GUI Certificate validation. Will use Internal Error Code"));
}

TEST_F(CertificatePromptTest, TheVerdictOfTheWindow)
{
    // Numbers 0 to 4 map to their verdicts. The other four values, 5, -1, "x" and an unset
    // property, turn into Cancel with a trace, hence the count of 4 below; the valid 3 is also
    // Cancel but leaves no trace.
    const std::vector<std::pair<QVariant, Verdict::Type>> cases = {
        {0, Verdict::Ok},      {1, Verdict::Ignore},   {2, Verdict::IgnoreAndInstall},
        {3, Verdict::Cancel},  {4, Verdict::Failed},   {5, Verdict::Cancel},
        {-1, Verdict::Cancel}, {"x", Verdict::Cancel}, {QVariant(), Verdict::Cancel}};
    for (const auto& c : cases) {
        verdict = c.first;
        EXPECT_EQ(c.second, Ask(F({6}))) << c.first.toString().toStdString();
    }
    EXPECT_EQ(4u, base.Find("No valid verdict from dialog \"SSLCertificateWarning\"").size());
}

TEST_F(CertificatePromptTest, FailuresAnswerCancelOrFailed)
{
    // The model would still be given verdict 2, so Cancel shows that a modal result of 0 outweighs
    // it.
    modalResult = 0;
    EXPECT_EQ(Verdict::Cancel, Ask(F({6})));
    modalResult = 1;

    // A window without a model offers nowhere to read a verdict from. That answers Failed, not
    // Cancel, as does an exception while the window is created.
    withModel = false;
    EXPECT_EQ(Verdict::Failed, Ask(F({6})));
    EXPECT_TRUE(base.Traced("Failed to get context from dialog \"SSLCertificateWarning\"..."));
    withModel = true;

    throwOnCreate = true;
    EXPECT_EQ(Verdict::Failed, Ask(F({6})));
    EXPECT_TRUE(base.Traced(
        "CertificateValidationUserPrompt: Failed sertificate validation: no such form"));
    throwOnCreate = false;

    // A hidden parent and then a released one are both answered Cancel with the same trace, which
    // makes two lines.
    parent->visible = false;
    EXPECT_EQ(Verdict::Cancel, Ask(F({6})));
    parent.reset();
    EXPECT_EQ(Verdict::Cancel, Ask(F({6})));
    const auto lines = base.Find(
        "Failed to create dialog \"SSLCertificateWarning\" due to the parent is invalid...");
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(500u, lines[0].level);
}

TEST_F(CertificatePromptTest, NoWindowFromTheViewManager)
{
    auto other = ui::actions::CreateCertificateValidationUserPrompt(parent);
    // Without a factory function the manager supplies no window. This is traced at level 300,
    // whereas an unusable parent is traced at 500.
    views.manager->make = nullptr;
    prompt = other;
    EXPECT_EQ(Verdict::Failed, Ask(F({6})));
    EXPECT_EQ(300u, base.Find("Failed to create dialog \"SSLCertificateWarning\"...")[0].level);
}

TEST_F(CertificatePromptTest, CancelBeforeWhilePendingAndWhileShown)
{
    // While the window is shown: the window's verdict is the answer.
    onModal = [this] { prompt->Cancel(); };
    verdict = 1;
    EXPECT_EQ(Verdict::Ignore, Ask(F({6})));
    onModal = nullptr;

    // Cancelled: answered at once, nothing posted.
    const size_t posted = context->Posted();
    // Relies on the Cancel made inside the window above: the prompt stays cancelled, so a later
    // question gets its answer without reaching the queue.
    EXPECT_EQ(Verdict::Cancel, Ask(F({6})));
    EXPECT_EQ(posted, context->Posted());

    // Pending: withdrawn before the GUI thread starts it.
    auto pendingPrompt = ui::actions::CreateCertificateValidationUserPrompt(parent);
    // A fresh prompt is used because the fixture's one remains cancelled, and the id recorded by
    // the first part is removed before the final check.
    windows.clear();
    auto answer = std::async(std::launch::async, [&] {
        return pendingPrompt->CheckValidity(F({6}), u"h", u"c", services::CertificateHolder(), {});
    });
    // Makes sure the question is queued but not started, as this thread has not run the queue yet.
    // Cancelling earlier would test the previous case again.
    ASSERT_TRUE(context->WaitForPosted(posted + 1, std::chrono::seconds(5)));
    pendingPrompt->Cancel();
    // The worker is released by Cancel itself, before RunAll. Running the queue afterwards shows
    // that the withdrawn question opens no window.
    EXPECT_EQ(Verdict::Cancel, answer.get());
    context->RunAll();
    EXPECT_TRUE(windows.empty());
}

TEST_F(CertificatePromptTest, WithoutAContextTheCertificateIsRefused)
{
    framework::SetGuiSyncContext(nullptr);
    // Called directly, without Ask: with no context there is nothing to queue on, and the call
    // must return by itself.
    EXPECT_EQ(Verdict::Failed,
              prompt->CheckValidity(F({6}), u"h", u"c", services::CertificateHolder(), {}));
    EXPECT_EQ(300u, base.Find("no GUI synchronisation context")[0].level);
}

TEST_F(CertificatePromptTest, AQuestionOnTheGuiThreadItselfCompletes)
{
    verdict = 0;
    // No worker and no RunAll are involved, so the call returns only if it does not wait for
    // someone else to run the queue.
    EXPECT_EQ(Verdict::Ok,
              prompt->CheckValidity(F({6}), u"h", u"c", services::CertificateHolder(), {}));
    EXPECT_EQ(1u, windows.size());
}

// The thumbprints as lower-case hex of the leaf's SHA-1 and of the bytes
// the validator found installed.
TEST_F(CertificatePromptTest, ThumbprintsAreLowerCaseHex)
{
    const services::CertificateHolder holder(certtest::MakeChain({"leaf", "intermediate"}));
    const pyx::types::vector_t<uint8_t> thumbprint = holder.GetThumbprint();
    ASSERT_EQ(20u, thumbprint.size());
    QString expected;
    // Two digits per byte, zero-padded, so that 0x01 becomes "01" and not "1".
    for (uint8_t byte : thumbprint)
        expected += QString::asprintf("%02x", byte);
    pyx::types::vector_t<uint8_t> installed;
    // The bytes cover both pitfalls of hex text: 0x01 needs its leading zero, while 0xAB and 0xF0
    // show the letter case. Together they give "ab01f0".
    for (uint8_t byte : {0xABu, 0x01u, 0xF0u})
        installed.push_back(byte);
    auto answer = std::async(std::launch::async, [&] {
        // Ask passes an empty holder and no installed thumbprint, so this test asks by itself and
        // repeats the queue loop.
        return prompt->CheckValidity(F({6}), u"h", u"c", holder, installed);
    });
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        context->RunAll();
    EXPECT_EQ(Verdict::IgnoreAndInstall, answer.get());
    EXPECT_EQ(expected, shown.value("Thumbprint").toString());
    EXPECT_EQ("ab01f0", shown.value("InstalledThumbprint").toString());
}

} // namespace
