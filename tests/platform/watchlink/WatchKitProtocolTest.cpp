// The watch bridge's wire form: messages round-trip, and every malformed message is refused without harm.
#include "platform/watchlink/WatchKitProtocol.h"

#include <gtest/gtest.h>

#include <string>

using namespace watchkit;
using platform::PropertyValue;

namespace
{

// Checks the JSON message codec as a pure function, with no socket or thread. Valid messages of
// the four types go through encodeMessage and straight back through decodeMessage, so what these
// tests pin is that the two agree; a few literal checks on the text fix the wire form itself. A
// table of bad texts then drives one parameterized test that looks at the refusal, its error text
// and whether an id was recovered. The last tests mark where leniency ends: extra keys, outer
// white space and oversized integers are accepted.
TEST(WatchKitProtocol, RequestReplyErrorAndEventRoundTrip)
{
    Dictionary body{{"command", PropertyValue("selectPresetEQ")}, {"index", PropertyValue(3)}};
    auto request = decodeMessage(encodeMessage(WatchMessage::request(42, body)));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, MessageType::Request);
    EXPECT_EQ(request->id, 42);
    EXPECT_EQ(request->body, PropertyValue(body));

    // The largest id must still pass; the IdBeyond2To53 case below covers the refused side. A
    // reply without a dictionary is still a valid reply, and its body reads back as null.
    auto nullReply = decodeMessage(encodeMessage(WatchMessage::reply(kMaxRequestId, std::nullopt)));
    ASSERT_TRUE(nullReply);
    EXPECT_EQ(nullReply->type, MessageType::Reply);
    EXPECT_EQ(nullReply->id, kMaxRequestId);
    EXPECT_TRUE(nullReply->body.isNull());

    // An error may lack an id, for a request whose id could not be read. An id that is present but
    // of the wrong type is refused instead, see ErrorWithBadId.
    auto error = decodeMessage(encodeMessage(WatchMessage::failure(std::nullopt, kErrorTooManyRemotes)));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->type, MessageType::Error);
    EXPECT_FALSE(error->id);
    EXPECT_EQ(error->error, kErrorTooManyRemotes);

    auto event = decodeMessage(encodeMessage(WatchMessage::event("org.example.Player.volumeChanged")));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, MessageType::Event);
    EXPECT_EQ(event->name, "org.example.Player.volumeChanged");
}

TEST(WatchKitProtocol, RepliesCarryBoolsNumbersTextsListsAndDataAsBase64)
{
    Dictionary reply{{"playing", PropertyValue(true)},
                     {"masterVolume", PropertyValue(0.25f)},
                     {"songTitle", PropertyValue("T\"itle\n\xC3\xA9")},
                     {"presetEQNames", PropertyValue(PropertyValue::Array{PropertyValue("Flat")})},
                     {"artwork", PropertyValue(PropertyValue::Data{0x89, 'P', 'N', 'G'})},
                     {"none", PropertyValue()}};
    const std::string text = encodeMessage(WatchMessage::reply(1, reply));
    EXPECT_NE(text.find("\"playing\":true"), std::string::npos) << text;
    // The four bytes 89 50 4E 47 give eight characters: three bytes make "iVBO", the one left over
    // makes "Rw==".
    EXPECT_NE(text.find("\"artwork\":\"iVBORw==\""), std::string::npos) << text;
    auto back = decodeMessage(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back->body.find("playing"), PropertyValue(true));
    // 0.25 is exact in binary, so the float that went in equals the double that comes out; a value
    // such as 0.1f would not.
    EXPECT_EQ(*back->body.find("masterVolume"), PropertyValue(0.25));
    EXPECT_EQ(*back->body.find("songTitle"), PropertyValue("T\"itle\n\xC3\xA9"));
    EXPECT_EQ(*back->body.find("presetEQNames"), PropertyValue(PropertyValue::Array{PropertyValue("Flat")}));
    // JSON has no type for bytes, so data comes back as plain text and the reader has to know
    // which keys to decode.
    EXPECT_EQ(*back->body.find("artwork"), PropertyValue("iVBORw=="));
    // The key itself must survive with a null value: find's result is dereferenced here without a
    // check.
    EXPECT_TRUE(back->body.find("none")->isNull());
}

struct Malformed {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    std::string text;
    bool idKnown; ///< the refusal can still name the request
};

class WatchKitProtocolMalformed : public ::testing::TestWithParam<Malformed>
{
};

TEST_P(WatchKitProtocolMalformed, IsRefused)
{
    std::string error;
    std::optional<int64_t> id;
    EXPECT_FALSE(decodeMessage(GetParam().text, &error, &id));
    EXPECT_FALSE(error.empty());
    // Only the presence of the id is compared, not its value.
    EXPECT_EQ(id.has_value(), GetParam().idKnown);
}

// The brackets balance, 1000 opened and 1000 closed, so the text is well-formed JSON and only its
// depth can get it refused.
std::string deepNesting()
{
    std::string body(1000, '[');
    body += std::string(1000, ']');
    return R"({"type":"request","id":1,"body":{"x":)" + body + "}}";
}

// idKnown is true only where the whole text parses to an object with a valid id and the fault lies
// in the type or the body. Truncated, TrailingText and NumberBeyondDouble show a readable id too,
// but the text fails as a whole, so none is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchKitProtocolMalformed,
    ::testing::Values(Malformed{"Empty", "", false}, Malformed{"NotJson", "{command: play}", false},
                      Malformed{"Truncated", R"({"type":"request","id":1,"body":{"command":"pl)", false},
                      Malformed{"TrailingText", R"({"type":"request","id":1,"body":{}} x)", false},
                      Malformed{"TopLevelArray", R"([{"type":"request"}])", false},
                      Malformed{"NoType", R"({"id":1,"body":{"command":"play"}})", true},
                      Malformed{"UnknownType", R"({"type":"order","id":1,"body":{}})", true},
                      Malformed{"TypeNotText", R"({"type":1,"id":1,"body":{}})", true},
                      Malformed{"NoId", R"({"type":"request","body":{"command":"play"}})", false},
                      Malformed{"NegativeId", R"({"type":"request","id":-1,"body":{}})", false},
                      Malformed{"IdBeyond2To53", R"({"type":"request","id":9007199254740992,"body":{}})", false},
                      Malformed{"IdWithFraction", R"({"type":"request","id":1.5,"body":{}})", false},
                      Malformed{"IdHuge", R"({"type":"request","id":1e400,"body":{}})", false},
                      Malformed{"IdText", R"({"type":"request","id":"1","body":{}})", false},
                      Malformed{"BodyMissing", R"({"type":"request","id":1})", true},
                      Malformed{"BodyNotObject", R"({"type":"request","id":1,"body":"play"})", true},
                      Malformed{"BodyNull", R"({"type":"request","id":1,"body":null})", true},
                      Malformed{"NumberBeyondDouble", R"({"type":"request","id":2,"body":{"masterVolume":1e999}})",
                                false},
                      Malformed{"NaNLiteral", R"({"type":"request","id":2,"body":{"masterVolume":NaN}})", false},
                      Malformed{"DeepNesting", deepNesting(), false},
                      Malformed{"EventWithoutName", R"({"type":"event"})", false},
                      Malformed{"ErrorWithBadId", R"({"type":"error","id":"x","error":"e"})", false}),
    [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST(WatchKitProtocol, UnknownKeysAreIgnoredAndWhiteSpaceAround)
{
    auto m = decodeMessage(" \n{\"type\":\"request\",\"id\":0,\"extra\":[1,2],\"body\":{\"command\":\"play\"}}\n ");
    ASSERT_TRUE(m);
    // Zero is the lowest valid id and differs from no id: an empty optional would not equal 0.
    EXPECT_EQ(m->id, 0);
    EXPECT_EQ(*m->body.find("command"), PropertyValue("play"));
}

TEST(WatchKitProtocol, IntegersBeyond64BitsReadAsReals)
{
    // About 1e20, past even the unsigned 64-bit limit of about 1.8e19, yet well within a double.
    // It therefore turns into a real, at the cost of exact digits, while 1e999 in the table above
    // fits no double and is refused.
    auto v = decodeJson(R"({"index":99999999999999999999})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->find("index")->type(), PropertyValue::Type::Real);
    auto small = decodeJson(R"({"index":-3})");
    ASSERT_TRUE(small);
    EXPECT_EQ(*small->find("index"), PropertyValue(-3));
}

} // namespace
