#include "certificatevaliditylogic.h"

#include <gtest/gtest.h>

namespace {

using services::CertificateValidityLogicResult;
using R = services::CertificateValidateResult;

TEST(CertificateValidityLogic, FixedLogicsAnswerTheirConstantWhateverHappens)
{
    const struct
    {
        boost::shared_ptr<services::ICertificateValidityLogic> logic;
        CertificateValidityLogicResult::Type answer;
    } rows[] = {
        {services::CreateNotProtectValidityLogic(), CertificateValidityLogicResult::Ok},
        {services::CreateFailValidityLogic(), CertificateValidityLogicResult::Failed},
    };
    const services::CertificateHolder holder;
    pyx::types::vector_t<uint8_t> thumbprint;
    thumbprint.push_back(1);
    for (const auto& row : rows) {
        ASSERT_TRUE(row.logic);
        EXPECT_EQ(row.logic->CheckValidity({}, {}, {}, holder, {}), row.answer);
        for (int i = 0; i < 3; ++i)
            row.logic->Cancel();
        EXPECT_EQ(row.logic->CheckValidity({R::UntrustedRoot, R::RemoteCertificateNameMismatch},
                                           u"srv", u"cn", holder, thumbprint),
                  row.answer);
    }
}

} // namespace
