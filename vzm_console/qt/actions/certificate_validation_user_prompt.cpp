/*
 * Carries a certificate question from a waiting thread to the GUI thread and brings the verdict
 * back. CheckValidity copies its arguments into a shared Question, posts a step to the GUI context
 * and blocks; the step runs AskUser, which lets Decide either answer at once or open a modal
 * window through ShowDialog. The window's model receives its input as named properties and returns
 * the verdict through one of them. Paths that end without a usable answer yield Cancel or Failed,
 * not Ok. Two mutexes order the hand-over: one for the prompt's own state, one for each question's
 * progress and answer.
 */
#include <qt/actions/certificate_validation_user_prompt.h>

#include <certificateviews/certificatelogiccreationparameters.h>
#include <framework/sync_context.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/text/utf16_text.h>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

#include <exception>
#include <mutex>
#include <string>

namespace ui {
namespace actions {
namespace {

using Verdict = services::CertificateValidityLogicResult;
using framework::ui::TraceUi;

constexpr uint32_t kError = 300;
constexpr uint32_t kWarning = 500;
constexpr const char kPrefix[] = "CertificateValidationUserPrompt: ";
constexpr services::CertificateValidateResult::Type kNoError =
    static_cast<services::CertificateValidateResult::Type>(0);

// One question, shared by the waiting caller and the GUI-thread step, so
// that neither writes into the other's frame whichever ends first.
struct Question
{
    // The inputs are filled in before the step is posted and only read afterwards, so they need no
    // lock. The mutex below guards `started` and `answer`.
    services::CertificateValidateResults findings;
    pyx::types::string16_t host;
    pyx::types::string16_t commonName;
    services::CertificateHolder certificate;
    pyx::types::vector_t<uint8_t> installedThumbprint;

    std::mutex mutex;
    bool started = false;
    // This default is what the caller receives when the step is withdrawn, finds the prompt
    // cancelled, or runs after the prompt is gone.
    Verdict::Type answer = Verdict::Cancel;
};

QString ToQString(const pyx::types::string16_t& text)
{
    return framework::utils::Utf16ToQString(text);
}

// Two lower-case digits per byte, high half first: 0xA5 gives index 10 and then 5, so "a5".
// Leading zeros are kept, and an empty input gives an empty string.
QString Hex(const pyx::types::vector_t<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    QString text;
    text.reserve(static_cast<int>(bytes.size() * 2));
    for (uint8_t byte : bytes) {
        text.append(QLatin1Char(digits[byte >> 4]));
        text.append(QLatin1Char(digits[byte & 0x0F]));
    }
    return text;
}

// The findings as the window shows them: each mapped once, in ascending
// order. "No error" is not a finding the administrator must judge.
QVariantList ValidationResults(const services::CertificateValidateResults& findings)
{
    QVariantList results;
    for (services::CertificateValidateResult::Type finding : findings) {
        if (finding == kNoError)
            continue;
        const int value = framework::mappers::ToUiCertificateValidationResult(finding);
        // Different findings may map to the same window value, so duplicates are checked after the
        // mapping, not before it.
        if (!results.contains(value))
            results.append(value);
    }
    // Reached when the findings are empty or hold just "no error". Decide passes an empty set for
    // a missing certificate, so that window gets InvalidCertificate through this branch.
    if (results.isEmpty()) {
        TraceUi(kWarning, kPrefix,
                "No result for GUI Certificate validation. Will use Internal Error Code");
        results.append(static_cast<int>(CertificateValidationResult::InvalidCertificate));
    }
    return results;
}

// The property names are the contract with the window's model; ReadVerdict later reads
// "ValidationVerdict" back under the same name.
boost::shared_ptr<services::CertificateLogicCreationParameters> MakeCertificateCreationParameters(
    const services::CertificateValidateResults& findings, const pyx::types::string16_t& host,
    const pyx::types::string16_t& commonName, const services::CertificateHolder& certificate,
    const pyx::types::vector_t<uint8_t>& installedThumbprint)
{
    auto parameters = services::MakeCertificateLogicCreationParameters(certificate);
    parameters->SetProperty("ValidationResults", ValidationResults(findings));
    parameters->SetProperty("ValidationVerdict", static_cast<int>(Verdict::Cancel));
    parameters->SetProperty("ServerAddress", ToQString(host));
    parameters->SetProperty("CnName", ToQString(commonName));
    const pyx::types::vector_t<uint8_t> thumbprint = certificate.GetThumbprint();
    // An empty thumbprint leaves its property unset instead of setting it to an empty text; the
    // installed one below is treated the same way.
    if (!thumbprint.empty())
        parameters->SetProperty("Thumbprint", Hex(thumbprint));
    if (!installedThumbprint.empty())
        parameters->SetProperty("InstalledThumbprint", Hex(installedThumbprint));
    return parameters;
}

// The accepted window's verdict; anything that is not one of the five
// verdicts refuses the certificate.
Verdict::Type ReadVerdict(const QObject& model, const std::string& windowId)
{
    const QVariant value = model.property("ValidationVerdict");
    bool isNumber = false;
    // A missing property gives an invalid variant and leaves isNumber false, as does a value that
    // toInt cannot convert. The range is tested before the cast, so the mapper never sees a number
    // outside Ok to Failed.
    const int verdict = value.isValid() ? value.toInt(&isNumber) : 0;
    if (!isNumber || verdict < CertificateValidationVerdict::Ok ||
        verdict > CertificateValidationVerdict::Failed) {
        TraceUi(kError, kPrefix, "No valid verdict from dialog \"", windowId,
                "\": the certificate is refused");
        return Verdict::Cancel;
    }
    return framework::mappers::FromUiCertificateValidationVerdict(
        static_cast<CertificateValidationVerdict::Type>(verdict));
}

// m_mutex guards the cancelled flag and the pending task and question. Where both locks are held
// together, m_mutex is taken before the question's mutex; keep that order. Instances must be owned
// by a shared_ptr, because CheckValidity calls shared_from_this.
class CertificateValidationUserPrompt
    : public services::ICertificateValidityLogic,
      public boost::enable_shared_from_this<CertificateValidationUserPrompt>
{
public:
    explicit CertificateValidationUserPrompt(const boost::shared_ptr<framework::ui::IView>& parent)
        : m_parentView(parent)
    {
    }

    Verdict::Type CheckValidity(const services::CertificateValidateResults& findings,
                                const pyx::types::string16_t& host,
                                const pyx::types::string16_t& commonName,
                                const services::CertificateHolder& certificate,
                                const pyx::types::vector_t<uint8_t>& installedThumbprint) override
    {
        auto question = boost::make_shared<Question>();
        question->findings = findings;
        question->host = host;
        question->commonName = commonName;
        question->certificate = certificate;
        question->installedThumbprint = installedThumbprint;

        boost::shared_ptr<framework::ITask> task;
        {
            // Held across the flag check, the post and the storing of the task, so a concurrent
            // Cancel either comes first and is seen here or finds the task to withdraw. AskUser
            // takes the same non-recursive mutex, so Post has to queue the step and not run it
            // inline.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_cancelled)
                return Verdict::Cancel;
            const boost::shared_ptr<framework::ISyncContext> context =
                framework::GetGuiSyncContext();
            if (!context) {
                TraceUi(kError, kPrefix,
                        "no GUI synchronisation context: the certificate is refused");
                return Verdict::Failed;
            }
            // The queued step shares ownership of the question but not of the prompt. If the
            // prompt has been destroyed by then, the step does nothing and the answer stays
            // Cancel.
            const boost::weak_ptr<CertificateValidationUserPrompt> self = shared_from_this();
            task = context->Post([self, question] {
                if (const auto prompt = self.lock())
                    prompt->AskUser(*question);
            });
            m_task = task;
            m_question = question;
        }
        // No lock is held while waiting, since both AskUser and Cancel need m_mutex to make
        // progress.
        task->Wait();
        std::lock_guard<std::mutex> lock(question->mutex);
        return question->answer;
    }

    // The cancelled flag is never reset, so a cancelled prompt cannot be used for another
    // question. Swapping the members out also makes a second call return early.
    void Cancel() override
    {
        boost::shared_ptr<framework::ITask> task;
        boost::shared_ptr<Question> question;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cancelled = true;
            task.swap(m_task);
            question.swap(m_question);
        }
        if (!task || !question)
            return;
        // m_cancelled is already set, so AskUser can no longer turn `started` to true: a question
        // found unstarted here stays that way, and withdrawing its task cannot interrupt an open
        // window.
        std::lock_guard<std::mutex> lock(question->mutex);
        // A question on screen runs to the administrator's answer.
        if (!question->started)
            task->Cancel();
    }

private:
    void AskUser(Question& question)
    {
        {
            // Checking the flag and marking the question as started form one step under m_mutex.
            // Were they separate, Cancel could run in between and withdraw a question that is
            // about to open its window.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_cancelled)
                return;
            std::lock_guard<std::mutex> started(question.mutex);
            question.started = true;
        }
        Verdict::Type answer = Verdict::Cancel;
        try {
            // Runs with neither mutex held. The modal window can stay open for long, and Cancel
            // may arrive on this same thread meanwhile; it would block on a lock held here.
            answer = Decide(question);
        } catch (const std::exception& error) {
            // A standard exception ends as Failed, so it does not leave the posted step and the
            // waiting caller still gets an answer.
            TraceUi(kError, "CertificateValidationUserPrompt: Failed sertificate validation: ",
                    error.what());
            answer = Verdict::Failed;
        }
        std::lock_guard<std::mutex> lock(question.mutex);
        question.answer = answer;
    }

    Verdict::Type Decide(const Question& question)
    {
        // An empty set and a set holding just the zero value both count as no finding and are
        // accepted without a window. Zero together with a real finding goes on to a window, where
        // ValidationResults drops the zero.
        const bool noFinding =
            question.findings.empty() ||
            (question.findings.size() == 1 && *question.findings.begin() == kNoError);
        if (noFinding)
            return Verdict::Ok;
        // Takes precedence over other findings: without a certificate there is no name or
        // thumbprint to show, so the window gets the host and empty values for the rest.
        if (question.findings.count(
                services::CertificateValidateResult::RemoteCertificateNotAvailable))
            return ShowDialog("SSLNoCertificateWarning",
                              MakeCertificateCreationParameters({}, question.host, {},
                                                                services::CertificateHolder(), {}));
        return ShowDialog(
            "SSLCertificateWarning",
            MakeCertificateCreationParameters(question.findings, question.host, question.commonName,
                                              question.certificate, question.installedThumbprint));
    }

    Verdict::Type
    ShowDialog(const std::string& windowId,
               const boost::shared_ptr<services::CertificateLogicCreationParameters>& parameters)
    {
        // The locked pointer keeps the parent view alive for as long as the modal window runs. A
        // parent that is gone or hidden counts as Cancel, not as Failed.
        const boost::shared_ptr<framework::ui::IView> parent = m_parentView.lock();
        if (!parent || !parent->IsVisible()) {
            TraceUi(kWarning, kPrefix, "Failed to create dialog \"", windowId,
                    "\" due to the parent is invalid...");
            return Verdict::Cancel;
        }
        const boost::shared_ptr<framework::ui::IViewManager> manager =
            framework::services::GetViewManager();
        // A missing view manager and a window that could not be created both end up as a null
        // pointer and share the Failed branch below.
        const boost::shared_ptr<framework::ui::IView> window =
            manager ? manager->Create(windowId, parameters, parent)
                    : boost::shared_ptr<framework::ui::IView>();
        if (!window) {
            TraceUi(kError, kPrefix, "Failed to create dialog \"", windowId, "\"...");
            return Verdict::Failed;
        }
        // Zero means the window was not accepted, so whatever verdict its model holds is ignored.
        if (window->DoModal() == 0)
            return Verdict::Cancel;
        // The verdict lives in the window's model, so it is read after DoModal returns and while
        // `window` is still held.
        const boost::shared_ptr<QObject> model = framework::ui::ExtractQtExtensionModel(window);
        if (!model) {
            TraceUi(kError, kPrefix, "Failed to get context from dialog \"", windowId, "\"...");
            return Verdict::Failed;
        }
        return ReadVerdict(*model, windowId);
    }

    // Weak, so a pending question does not keep a closed page alive; ShowDialog checks it anew for
    // each window.
    boost::weak_ptr<framework::ui::IView> m_parentView;
    boost::shared_ptr<framework::ITask> m_task;
    boost::shared_ptr<Question> m_question;
    bool m_cancelled = false;
    std::mutex m_mutex;
};

} // namespace

boost::shared_ptr<services::ICertificateValidityLogic>
CreateCertificateValidationUserPrompt(const boost::shared_ptr<framework::ui::IView>& parentView)
{
    return boost::make_shared<CertificateValidationUserPrompt>(parentView);
}

} // namespace actions
} // namespace ui
