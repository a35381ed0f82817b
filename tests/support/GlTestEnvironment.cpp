// Linked into every suite that makes an OpenGL context. Before the first test it opens one
// throwaway window and keeps the libraries that brings in loaded for the whole run, so that
// these suites can run under the leak checker (see KeepLibraries.h).
#include <gtest/gtest.h>
#include "shell/OpenGL.h"
#include "tests/support/KeepLibraries.h"
#include "tests/support/SanitizerBuild.h"

namespace {

class ProbeWindow : public COpenGL {
public:
    ProbeWindow() : COpenGL("probe", 64, 64, false, nullptr) { }
    void Render() override { }
};

class KeepGlLibraries : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!SanitizedForAddresses)
            return;
        try {
            ProbeWindow probe;
            KeepLoadedLibraries();
        } catch (EOpenGL) {
            // No context here: the tests themselves will say so.
        }
    }
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new KeepGlLibraries);

}  // namespace
