#include <gtest/gtest.h>

#include <stdexcept>

#include "platforms/exe_override.h"
#include "protocol_handler/mock_backend.h"
#include "protocol_handler/protocol_handler.h"
#include "protocol_handler/scheme_name.h"

namespace vantorix {
namespace {

using ::testing::NiceMock;
using ::testing::Return;
using ::testing::Throw;
using testing_support::MockBackend;
using testing_support::ScopedBackend;

class Facade : public ::testing::Test {
 protected:
  NiceMock<MockBackend> backend_;
  ScopedBackend use_{&backend_};
};

TEST_F(Facade, ForwardsTheSchemeAndTheAnswerUnchanged) {
  EXPECT_CALL(backend_, register_protocol("web+exam")).WillOnce(Return(false));
  EXPECT_CALL(backend_, unregister_protocol("web+exam")).WillOnce(Return(true));
  EXPECT_CALL(backend_, is_protocol_registered("web+exam")).WillOnce(Return(true));
  EXPECT_CALL(backend_, get_exe_path()).WillOnce(Return("/opt/v/vantorix-agent"));
  EXPECT_FALSE(protocol_handler::register_protocol("web+exam"));
  EXPECT_TRUE(protocol_handler::unregister_protocol("web+exam"));
  EXPECT_TRUE(protocol_handler::is_protocol_registered("web+exam"));
  EXPECT_EQ(protocol_handler::get_exe_path(), "/opt/v/vantorix-agent");
}

TEST_F(Facade, DefaultSchemeIsVantorix) {
  EXPECT_CALL(backend_, is_protocol_registered("vantorix")).WillOnce(Return(false));
  EXPECT_CALL(backend_, register_protocol("vantorix")).WillOnce(Return(true));
  EXPECT_TRUE(protocol_handler::ensure_protocol_registered());
}

TEST_F(Facade, EnsureLeavesARegisteredSchemeAlone) {
  EXPECT_CALL(backend_, is_protocol_registered("vantorix")).WillOnce(Return(true));
  EXPECT_CALL(backend_, register_protocol).Times(0);
  EXPECT_TRUE(protocol_handler::ensure_protocol_registered("vantorix"));
}

TEST_F(Facade, RegistrationInfoKeysInOrder) {
  EXPECT_CALL(backend_, is_protocol_registered("vantorix")).WillOnce(Return(true));
  EXPECT_CALL(backend_, get_exe_path()).WillOnce(Return("/opt/v/vantorix-agent"));
  const Json info = protocol_handler::get_registration_info();
  EXPECT_EQ(info.dump(),
            R"({"registered":true,"current_exe":"/opt/v/vantorix-agent","platform":"linux"})");
}

TEST_F(Facade, BackEndErrorsPassThrough) {
  ON_CALL(backend_, register_protocol).WillByDefault(Throw(std::runtime_error("disk full")));
  ON_CALL(backend_, is_protocol_registered)
      .WillByDefault(Throw(std::invalid_argument("bad scheme")));
  EXPECT_THROW(
      {
        try {
          protocol_handler::register_protocol("vantorix");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "disk full");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(protocol_handler::get_registration_info(), std::invalid_argument);
  EXPECT_THROW(protocol_handler::ensure_protocol_registered(), std::invalid_argument);
}

TEST(ProtocolFacade, IsAvailableInThisBuild) { EXPECT_TRUE(protocol_handler::available()); }

TEST(ProtocolFacade, SetAgentExecutableReachesTheBackEndsOverride) {
  protocol_handler::set_agent_executable("/srv/a b/vantorix-agent");
  EXPECT_EQ(agent_executable_override(), "/srv/a b/vantorix-agent");
}

TEST(SchemeName, AcceptsOnlyUrlSchemeNames) {
  for (const char* ok : {"vantorix", "v", "web+vantorix", "a.b-c", "X1", "z9+.-"}) {
    EXPECT_TRUE(protocol_handler::is_valid_scheme_name(ok)) << ok;
  }
  for (const char* bad : {"", "1abc", "+a", ".a", "-a", "a b", "a_b", "a/b", "a:b", "a;b",
                          "vantorix://", "caf\xc3\xa9", "\xc3\xa9t\xc3\xa9", "a\nb", "a\tb"}) {
    EXPECT_FALSE(protocol_handler::is_valid_scheme_name(bad)) << bad;
  }
  EXPECT_FALSE(protocol_handler::is_valid_scheme_name(std::string_view("ab\0c", 4)));
}

}  // namespace
}  // namespace vantorix
