#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/ProcessTestSupport.h"
#include "utl/Env.h"
#include "utl/StringBuffer.h"
#include "utl/TextTestSupport.h"

namespace _jyx_telva_utl {
namespace {

using testsupport::ChildResult;
using testsupport::DebugLog;
using testsupport::runInChild;

// ---------------------------------------------------------------- Env

std::vector<std::string>* hookCalls = nullptr;

void recordingSetenv(const char* name, const char* value) {
    hookCalls->push_back(std::string("set ") + name + "=" + value);
    ::setenv(name, value, 1);
}

void recordingUnsetenv(const char* name) {
    hookCalls->push_back(std::string("unset ") + name);
    ::unsetenv(name);
}

TEST(Env, ChangesAreLoggedAndGoThroughTheHooksOnce) {
    ChildResult r = runInChild([] {
        std::vector<std::string> calls;
        hookCalls = &calls;
        Env::setenvFunction = recordingSetenv;
        Env::unsetenvFunction = recordingUnsetenv;
        ::unsetenv("V2_ENV_A");
        ::unsetenv("V2_ENV_NONE");
        DebugLog log;
        Env::setenv("V2_ENV_A", "1");
        Env::setenv("V2_ENV_A", "1");  // unchanged: no hook call, no line
        Env::setenv("V2_ENV_A", "");
        Env::unsetenv("V2_ENV_NONE");  // not set: nothing
        Env::setenv("V2_ENV_NONE", nullptr);
        Env::setenv("V2_ENV_A", nullptr);  // a null value unsets
        Env::setenv(nullptr, "x");
        Env::unsetenv(nullptr);
        EXPECT_EQ("setenv V2_ENV_A 1\nsetenv V2_ENV_A \nunsetenv V2_ENV_A\n", log.text());
        EXPECT_EQ((std::vector<std::string>{"set V2_ENV_A=1", "set V2_ENV_A=", "unset V2_ENV_A"}),
                  calls);
        EXPECT_EQ("<unset>", env("V2_ENV_A"));
    });
    EXPECT_CHILD_OK(r);
}

TEST(Env, WithoutHooksTheProcessEnvironmentChanges) {
    ChildResult r = runInChild([] {
        DebugLog log;
        Env::setenv("V2_ENV_B", "two words");
        EXPECT_EQ("two words", env("V2_ENV_B"));
        Env::unsetenv("V2_ENV_B");
        EXPECT_EQ("<unset>", env("V2_ENV_B"));
        EXPECT_EQ("setenv V2_ENV_B two words\nunsetenv V2_ENV_B\n", log.text());
    });
    EXPECT_CHILD_OK(r);
}

// ---------------------------------------------------------------- Environ

class Keys : public OutIterator<String> {
  public:
    void push(String key) override { keys.push_back(str(key)); }
    std::vector<std::string> sorted() {
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    std::vector<std::string> keys;
};

TEST(Environ, SetGetAndDefaults) {
    Environ e;
    e.set("A", "1").set("EMPTY", "").set("NULL", nullptr).set(nullptr, "ignored");
    EXPECT_EQ("1", str(e.get("A")));
    EXPECT_EQ("", str(e.get("EMPTY")));
    EXPECT_EQ("<null>", str(e.get("NULL")));
    EXPECT_EQ("<null>", str(e.get("MISSING")));
    EXPECT_TRUE(e.exists("NULL"));
    EXPECT_FALSE(e.exists("MISSING"));
    EXPECT_FALSE(e.exists(nullptr));

    // "=NAME" sets a default: kept when present and not empty.
    struct Case {
        const char* name;
        const char* expected;
    };
    e.set("=A", "default").set("=EMPTY", "d1").set("=NULL", "d2").set("=NEW", "d3");
    const Case cases[] = {{"A", "1"}, {"EMPTY", "d1"}, {"NULL", "d2"}, {"NEW", "d3"}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, str(e.get(c.name))) << c.name;
    EXPECT_FALSE(e.exists("=NEW"));

    // The empty name can be stored but never read back.
    e.set("", "hidden");
    EXPECT_TRUE(e.exists(""));
    EXPECT_TRUE(e.get("").isNull());
    EXPECT_TRUE(e.get(String()).isNull());

    e.unset("A").unset(nullptr);
    EXPECT_FALSE(e.exists("A"));
    Keys keys;
    e.getKeys(keys);
    EXPECT_EQ((std::vector<std::string>{"", "EMPTY", "NEW", "NULL"}), keys.sorted());
    e.unset();
    Keys none;
    e.getKeys(none);
    EXPECT_TRUE(none.keys.empty());
}

TEST(Environ, CopiesAddAndPrint) {
    Environ a;
    a.set("X", "1").set("Y", "2");
    Environ b;
    b.set("Y", "20").set("Z", nullptr);
    Environ sum = a + b;
    EXPECT_EQ("1", str(sum.get("X")));
    EXPECT_EQ("20", str(sum.get("Y")));
    EXPECT_TRUE(sum.exists("Z"));
    EXPECT_EQ("2", str(a.get("Y")));  // operands unchanged

    Environ copy(a);
    copy.set("X", "changed");
    EXPECT_EQ("1", str(a.get("X")));
    copy = sum;
    EXPECT_EQ("20", str(copy.get("Y")));
    copy = copy;  // self-assignment keeps the content
    EXPECT_EQ("1", str(copy.get("X")));
    a += b;
    EXPECT_EQ("20", str(a.get("Y")));

    Environ printed;
    printed.set("K", "v").set("N", nullptr);
    StringBuffer out;
    printed.print(out);
    std::string text = out.makeString();
    EXPECT_TRUE(text == "K=v\nN=\n" || text == "N=\nK=v\n") << text;
}

TEST(Environ, SubstitutesFromItsOwnVariables) {
    Environ e;
    e.set("HOME", "/h").set("SUB", "src");
    EXPECT_STREQ("/h/src/x", e.substituteEnvVariables("$HOME/${SUB}/x").c_str());
}

TEST(Environ, SnapshotIsTakenOnceAndRefreshedOnRequest) {
    ChildResult r = runInChild([] {
        EnvironSnapshot first = Environ::updateProcessEnviron(false);
        Env::setenv("V2_SNAP", "new");
        EXPECT_FALSE(Environ::updateProcessEnviron(false)->exists("V2_SNAP"));
        EXPECT_EQ(first, Environ::updateProcessEnviron(false));
        EnvironSnapshot fresh = Environ::updateProcessEnviron(true);
        EXPECT_EQ("new", str(fresh->get("V2_SNAP")));
        // The earlier snapshot is still held and unchanged.
        EXPECT_FALSE(first->exists("V2_SNAP"));
        EXPECT_EQ(fresh, Environ::updateProcessEnviron(false));
        // Entries split at the first "=".
        ::setenv("V2_EQ", "a=b", 1);
        EXPECT_EQ("a=b", str(Environ::updateProcessEnviron(true)->get("V2_EQ")));
    });
    EXPECT_CHILD_OK(r);
}

TEST(Environ, RefreshNeverFreesASnapshotInUse) {
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                EnvironSnapshot s = Environ::updateProcessEnviron(false);
                String path = s->get("PATH");
                if (!path.isNull() && path.length() > 0) ++reads;
            }
        });
    }
    // Refresh while the readers read: at least 300 times, and on until they
    // have read a while (they may start late on a loaded machine).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < 300 || (reads.load() < 1000 && std::chrono::steady_clock::now() < deadline);
         ++i)
        Environ::updateProcessEnviron(true);
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_GT(reads.load(), 0);
}

TEST(Environ, SetToCurrentProcessChangesOnlyWhatDiffers) {
    ChildResult r = runInChild([] {
        ::setenv("V2_SAME", "s", 1);
        ::setenv("V2_OTHER", "kept", 1);
        ::setenv("V2_GONE", "g", 1);
        Environ e;
        e.set("V2_SAME", "s").set("V2_NEW", "n").set("V2_GONE", nullptr);
        DebugLog log;
        EnvironSnapshot after = e.setToCurrentProcess();
        std::string text = log.text();
        EXPECT_EQ(std::string::npos, text.find("V2_SAME"));
        EXPECT_NE(std::string::npos, text.find("setenv V2_NEW n\n"));
        EXPECT_NE(std::string::npos, text.find("unsetenv V2_GONE\n"));
        EXPECT_EQ("n", env("V2_NEW"));
        EXPECT_EQ("<unset>", env("V2_GONE"));
        EXPECT_EQ("kept", env("V2_OTHER"));
        EXPECT_EQ("n", str(after->get("V2_NEW")));
        EXPECT_FALSE(after->exists("V2_GONE"));
    });
    EXPECT_CHILD_OK(r);
}

TEST(Environ, ApplyToCurrentProcessMakesTheEnvironmentEqual) {
    ChildResult r = runInChild([] {
        Environ::updateProcessEnviron(false);  // an old picture exists
        ::setenv("V2_LATE", "set after the picture", 1);
        ::setenv("V2_EMPTY", "was full", 1);
        Environ wanted;
        wanted.set("V2_KEEP", "k").set("V2_EMPTY", "");
        const char* path = std::getenv("PATH");
        if (path != nullptr) wanted.set("PATH", path);
        DebugLog log;
        EnvironSnapshot after = wanted.applyToCurrentProcess();
        EXPECT_EQ("<unset>", env("V2_LATE"));
        EXPECT_EQ("k", env("V2_KEEP"));
        EXPECT_EQ("", env("V2_EMPTY"));  // unset, then set to the empty text
        std::string text = log.text();
        EXPECT_NE(std::string::npos, text.find("unsetenv V2_EMPTY\n")) << text;
        EXPECT_LT(text.find("unsetenv V2_EMPTY\n"), text.find("setenv V2_EMPTY \n")) << text;
        Keys keys;
        after->getKeys(keys);
        std::vector<std::string> expected{"V2_EMPTY", "V2_KEEP"};
        if (path != nullptr) expected.insert(expected.begin(), "PATH");
        EXPECT_EQ(expected, keys.sorted());
    });
    EXPECT_CHILD_OK(r);
}

// ---------------------------------------------------------------- EnvString, AutoexportString

TEST(EnvString, StaleValueIsReadAtFirstUseOnly) {
    ChildResult r = runInChild([] {
        ::unsetenv("V2_LAZY");
        EnvString lazy("V2_LAZY");
        EXPECT_TRUE(lazy.isStale());
        EXPECT_TRUE(lazy.getValue().isNull());
        EXPECT_FALSE(lazy.isStale());
        ::setenv("V2_LAZY", "later", 1);
        EXPECT_TRUE(lazy.getValue().isNull());

        EnvString lazy2("V2_LAZY");
        ::setenv("V2_LAZY", "first use", 1);
        EXPECT_EQ("first use", str(lazy2.getValue()));
        EnvString fixed("V2_LAZY", "given");
        EXPECT_FALSE(fixed.isStale());
        EXPECT_EQ("given", str(fixed.getValue()));
    });
    EXPECT_CHILD_OK(r);
}

TEST(AutoexportString, AssignmentReachesEveryRegisteredInstance) {
    ChildResult r = runInChild([] {
        ::setenv("V2_AUTO", "old", 1);
        AutoexportString a("V2_AUTO");
        AutoexportString b("V2_AUTO");
        AutoexportString c("V2_AUTO", "own");
        AutoexportString other("V2_AUTO_OTHER");
        b.register_autoexport();
        c.register_autoexport();
        other.register_autoexport();
        EXPECT_TRUE(b.isStale());
        DebugLog log;
        a = String("new");
        EXPECT_EQ("setenv V2_AUTO new\n", log.text());
        for (AutoexportString* s : {&a, &b, &c}) {
            EXPECT_FALSE(s->isStale());
            EXPECT_EQ("new", str(s->getValue()));
        }
        EXPECT_TRUE(other.isStale());
        EXPECT_EQ("new", env("V2_AUTO"));

        // A null value unsets the variable everywhere.
        c = String();
        EXPECT_EQ("<unset>", env("V2_AUTO"));
        EXPECT_TRUE(b.getValue().isNull());
        EXPECT_EQ("new", str(a.getValue()));  // not registered: keeps its own value

        // setenv of a stale instance exports what the environment holds.
        ::setenv("V2_AUTO_OTHER", "from env", 1);
        AutoexportString d("V2_AUTO_OTHER");
        d.setenv();
        EXPECT_EQ("from env", str(other.getValue()));
    });
    EXPECT_CHILD_OK(r);
}

size_t registered(const char* name) {
    return AutoexportString::getAllAutoexportStrings().count(String(name));
}

TEST(AutoexportString, RegistrationsCountAndEndWithTheInstance) {
    EXPECT_EQ(&AutoexportString::getAllAutoexportStrings(),
              &AutoexportString::getAllAutoexportStrings());
    {
        AutoexportString a("V2_REG", "x");
        a.register_autoexport();
        a.register_autoexport();
        EXPECT_EQ(2u, registered("V2_REG"));
        a.unregister_autoexport();
        EXPECT_EQ(1u, registered("V2_REG"));
        AutoexportString b("V2_REG", "y");
        b.unregister_autoexport();  // not registered: nothing
        EXPECT_EQ(1u, registered("V2_REG"));
        b.register_autoexport();
        EXPECT_EQ(2u, registered("V2_REG"));
    }
    EXPECT_EQ(0u, registered("V2_REG"));
}

TEST(AutoexportString, DestructionLeavesTheEnvironmentAlone) {
    ChildResult r = runInChild([] {
        {
            AutoexportString a("V2_STAY");
            a.register_autoexport();
            a = String("v");
        }
        EXPECT_EQ("v", env("V2_STAY"));
    });
    EXPECT_CHILD_OK(r);
}

// ---------------------------------------------------------------- WithoutEnv

TEST(WithoutEnv, RemovesForTheScopeAndRestores) {
    ChildResult r = runInChild([] {
        struct Case {
            const char* name;
            const char* before;  // null: unset
        };
        const Case cases[] = {{"V2_W1", "value"}, {"V2_W2", ""}, {"V2_W3", nullptr}};
        for (const Case& c : cases) {
            if (c.before != nullptr) {
                ::setenv(c.name, c.before, 1);
            } else {
                ::unsetenv(c.name);
            }
            {
                WithoutEnv without(c.name);
                EXPECT_EQ("<unset>", env(c.name)) << c.name;
            }
            EXPECT_EQ(c.before != nullptr ? c.before : "<unset>", env(c.name)) << c.name;
        }
        DebugLog log;
        { WithoutEnv without("V2_W1"); }
        EXPECT_EQ("unsetenv V2_W1\nsetenv V2_W1 value\n", log.text());
        { WithoutEnv none(nullptr); }
    });
    EXPECT_CHILD_OK(r);
}

}  // namespace
}  // namespace _jyx_telva_utl
