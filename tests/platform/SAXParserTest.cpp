/*
 * Parses small XML documents with kumo::SAXParser and compares the events it sends with an
 * expected list. Recorder is the delegator: it turns each callback into one line of text, so order
 * and content are checked in a single vector comparison. The parse() helper sets up a new parser
 * and recorder for each document, while the file test does so itself, because it parses by path
 * and needs a resource root. Documents that are not well-formed must return false and print a
 * message.
 */
#include "kumo/platform/SAXParser.h"

#include "kumo/platform/FileUtils.h"
#include "kumo/platform/SAXDelegator.h"
#include "kumo/platform/host/Paths.h"
#include "platform/host/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kumo::SAXParser;

// Writes every event as one line: "start map version=1.0", "text hi", "end map".
class Recorder : public kumo::SAXDelegator {
public:
    // Keeps the parser's address just to compare it with the ctx of each callback, which must be
    // the parser that sends the event.
    explicit Recorder(const SAXParser* parser) : _parser(parser) {}

    void startElement(void* ctx, const char* name, const char** atts) override {
        EXPECT_EQ(ctx, _parser);
        std::string line = std::string("start ") + name;
        // Names and values alternate in one array that ends with a null pointer, hence the step of
        // two. An element without attributes must still pass an array, not null.
        for (const char** att = atts; *att != nullptr; att += 2) {
            line += std::string(" ") + att[0] + "=" + att[1];
        }
        events.push_back(line);
    }
    void endElement(void* ctx, const char* name) override {
        EXPECT_EQ(ctx, _parser);
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        EXPECT_EQ(ctx, _parser);
        // Holds the parser to both promises at once: len is the exact length, and the text ends
        // with a zero byte there.
        EXPECT_EQ(static_cast<std::size_t>(len), std::strlen(s));
        events.push_back("text " + std::string(s, static_cast<std::size_t>(len)));
    }

    std::vector<std::string> events;

private:
    const SAXParser* _parser;
};

// Events that arrived before an error are still returned when parsing fails; success is reported
// only through result, which may be null.
std::vector<std::string> parse(const std::string& xml, bool* result = nullptr) {
    SAXParser parser;
    EXPECT_TRUE(parser.init("UTF-8"));
    Recorder recorder(&parser);
    parser.setDelegator(&recorder);
    const bool parsed = parser.parse(xml.data(), xml.size());
    if (result != nullptr) {
        *result = parsed;
    }
    return recorder.events;
}

TEST(SAXParserTest, SendsElementsTextsAndAttributesInDocumentOrder) {
    bool parsed = false;
    const auto events = parse("<?xml version=\"1.0\"?>\n<map version=\"1.0\">hi</map>", &parsed);
    EXPECT_TRUE(parsed);
    EXPECT_EQ(events, (std::vector<std::string>{"start map version=1.0", "text hi", "end map"}));

    // Entities in attributes arrive resolved, so &lt;2&gt; becomes <2>. An empty element sends
    // both a start and an end. CDATA comes as a text event of its own, not joined to the t before
    // it.
    EXPECT_EQ(parse("<a x=\"1\" y=\"&lt;2&gt;\"><b/><c z=\"\">t<![CDATA[<raw>]]></c></a>"),
              (std::vector<std::string>{"start a x=1 y=<2>", "start b", "end b", "start c z=", "text t",
                                        "text <raw>", "end c", "end a"}));
}

TEST(SAXParserTest, CommentsAndProcessingInstructionsSendNothing) {
    EXPECT_EQ(parse("<?xml version=\"1.0\"?><?tool run?><!-- top --><a><!-- note --></a>"),
              (std::vector<std::string>{"start a", "end a"}));
}

struct InstructionCase {
    // Also becomes the test's name through the lambda at the end of the instantiation, so it must
    // be unique and consist of letters and digits.
    const char* name;
    const char* xml;
    std::vector<std::string> events;
};

class ProcessingInstructionTest : public testing::TestWithParam<InstructionCase> {};

// Anywhere in a well-formed document an instruction gives no event and the rest arrives.
TEST_P(ProcessingInstructionTest, GivesNoEventAndTheRestIsDelivered) {
    bool parsed = false;
    EXPECT_EQ(parse(GetParam().xml, &parsed), GetParam().events);
    EXPECT_TRUE(parsed);
}

// An instruction in the middle of text must not split it: one and two arrive together as onetwo.
// The last case has look-alikes in a comment, CDATA and an attribute, where removing them by plain
// text search would damage the content.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessingInstructionTest,
    testing::Values(
        InstructionCase{"InsideTheRoot", "<map><?editor keep=\"1\"?><layer/></map>",
                        {"start map", "start layer", "end layer", "end map"}},
        InstructionCase{"AfterTheRoot", "<?xml version=\"1.0\"?>\n<map/>\n<?tail?>", {"start map", "end map"}},
        InstructionCase{"AfterAComment", "<!-- c --><?style a?><a/>", {"start a", "end a"}},
        InstructionCase{"WithinText", "<a>one<?pi x?>two</a>", {"start a", "text onetwo", "end a"}},
        InstructionCase{"LookAlikesInCommentsCdataAndAttributes",
                        "<a k=\"<?v?>\"><!-- <?not?> --><![CDATA[<?raw?>]]></a>",
                        {"start a k=<?v?>", "text <?raw?>", "end a"}}),
    [](const testing::TestParamInfo<InstructionCase>& info) { return info.param.name; });

TEST(SAXParserTest, MalformedDocumentsWithInstructionsStillFail) {
    for (const char* xml : {"<map><?pi?><layer></map>", "<a><?unterminated</a>", "<a><?xml version=\"1.0\"?></a>"}) {
        // Starts as true, so the final check can pass only if the parser reported failure.
        bool parsed = true;
        // Starts and ends in every round, because googletest allows one capture of stdout at a
        // time.
        testing::internal::CaptureStdout();
        parse(xml, &parsed);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("not well-formed"), std::string::npos) << xml;
        EXPECT_FALSE(parsed) << xml;
    }
}

TEST(SAXParserTest, WhiteSpaceInTextIsKept) {
    EXPECT_EQ(parse("<a>  two\n  words </a>"), (std::vector<std::string>{"start a", "text   two\n  words ", "end a"}));
}

TEST(SAXParserTest, ABrokenDocumentIsAFailure) {
    bool parsed = true;
    testing::internal::CaptureStdout();
    parse("<map><layer></map>", &parsed);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("not well-formed"), std::string::npos);
    EXPECT_FALSE(parsed);
}

TEST(SAXParserTest, ReadsFilesAndFailsSilentlyOnAMissingOne) {
    hosttest::ScratchDirectory scratch;
    // The root has to be set before the old FileUtils instance is dropped, so that the next one
    // created finds the scratch directory.
    host::Paths::setResourceRoot(scratch.path());
    kumo::FileUtils::destroyInstance();
    hosttest::writeText(scratch / "doc.xml", "<doc k=\"v\"/>");

    SAXParser parser;
    Recorder recorder(&parser);
    parser.setDelegator(&recorder);
    // The std::string picks the overload that takes a path; the helper above uses the one for data
    // and size. init() is not called here, so reading by path has to work without it.
    EXPECT_TRUE(parser.parse(std::string("doc.xml")));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start doc k=v", "end doc"}));

    // Without this the events of doc.xml would remain and the check for silence would fail.
    recorder.events.clear();
    EXPECT_FALSE(parser.parse(std::string("missing.xml")));
    EXPECT_TRUE(recorder.events.empty());

    // Drops the instance that worked with the scratch directory and restores the paths, since both
    // are global and would carry over into later tests.
    kumo::FileUtils::destroyInstance();
    host::Paths::reset();
}

}  // namespace
