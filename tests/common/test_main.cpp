// The tests' main: GoogleTest's, but each failure, and each reason to skip, is printed as its
// message alone. GoogleTest's own printer puts the file and line of the test's code before it
// ("tests/main_test.cpp:201: Failure"), which say nothing to a learner; and where the message is
// all there is (ADD_FAILURE() << ...), the word "Failed" too. Everything else is its printer's.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

class Plain : public ::testing::TestEventListener {
public:
    explicit Plain(::testing::TestEventListener* defaultPrinter) : printer(defaultPrinter) {}

    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.type() == ::testing::TestPartResult::kSuccess) {
            return;
        }
        std::string message = result.message();
        if (message.rfind("Failed\n", 0) == 0) {
            message.erase(0, std::string("Failed\n").size());
        }
        std::fputs((message + "\n").c_str(), stdout);
        std::fflush(stdout);
    }

    // The rest as GoogleTest's printer has it.
    void OnTestProgramStart(const ::testing::UnitTest& test) override {
        printer->OnTestProgramStart(test);
    }
    void OnTestIterationStart(const ::testing::UnitTest& test, int iteration) override {
        printer->OnTestIterationStart(test, iteration);
    }
    void OnEnvironmentsSetUpStart(const ::testing::UnitTest& test) override {
        printer->OnEnvironmentsSetUpStart(test);
    }
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& test) override {
        printer->OnEnvironmentsSetUpEnd(test);
    }
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override {
        printer->OnTestSuiteStart(suite);
    }
    void OnTestStart(const ::testing::TestInfo& test) override { printer->OnTestStart(test); }
    void OnTestDisabled(const ::testing::TestInfo& test) override { printer->OnTestDisabled(test); }
    void OnTestEnd(const ::testing::TestInfo& test) override { printer->OnTestEnd(test); }
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override {
        printer->OnTestSuiteEnd(suite);
    }
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest& test) override {
        printer->OnEnvironmentsTearDownStart(test);
    }
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& test) override {
        printer->OnEnvironmentsTearDownEnd(test);
    }
    void OnTestIterationEnd(const ::testing::UnitTest& test, int iteration) override {
        printer->OnTestIterationEnd(test, iteration);
    }
    void OnTestProgramEnd(const ::testing::UnitTest& test) override {
        printer->OnTestProgramEnd(test);
    }
#ifndef GTEST_REMOVE_LEGACY_TEST_CASEAPI_
    // GoogleTest's printers of this age print a suite's start and end through these alone.
    void OnTestCaseStart(const ::testing::TestCase& suite) override {
        printer->OnTestCaseStart(suite);
    }
    void OnTestCaseEnd(const ::testing::TestCase& suite) override { printer->OnTestCaseEnd(suite); }
#endif

private:
    std::unique_ptr<::testing::TestEventListener> printer;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): GoogleTest owns its listeners
    listeners.Append(new Plain(listeners.Release(listeners.default_result_printer())));
    return RUN_ALL_TESTS();
}
