/*
 * Checks the exact text of the two ASSIST log lines, for a full-scale capture and for each
 * no-answer status. It also checks that each line written is flushed, counted through a string
 * buffer whose sync is overridden.
 */
#include "assist/AssistEngine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

// Counts flushes reaching the stream's buffer.
class FlushCounter : public std::stringbuf
{
public:
    int flushes = 0;

protected:
    // ostream::flush calls the buffer's sync, so each flush adds one.
    int sync() override
    {
        ++flushes;
        return std::stringbuf::sync();
    }
};

TEST (AssistLog, FullScaleLine)
{
    FlushCounter buf;
    std::ostream out (&buf);
    kr::logFullScale (out);
    EXPECT_EQ (buf.str(), "KESTRIMA ASSIST [Orv1]: input reached full scale during the capture — answer kept\n");
    EXPECT_GE (buf.flushes, 1);
}

TEST (AssistLog, NoAnswerLineNamesTheReason)
{
    struct Case
    {
        int status;
        const char* line;
    };
    const Case cases[] = {
        { kr::AssistEngine::noSignal, "KESTRIMA ASSIST [Orv1]: no answer (no signal)\n" },
        { kr::AssistEngine::timedOut, "KESTRIMA ASSIST [Orv1]: no answer (timed out)\n" },
        { kr::AssistEngine::answered, "" },
        { kr::AssistEngine::fullScale, "" },
    };
    for (const auto& c : cases)
    {
        FlushCounter buf;
        std::ostream out (&buf);
        kr::logNoAnswer (c.status, out);
        EXPECT_EQ (buf.str(), c.line) << "status " << c.status;
        // Statuses with no reason write nothing, so no flush is required of them.
        if (*c.line != '\0')
        {
            EXPECT_GE (buf.flushes, 1) << "status " << c.status;
        }
    }
}

} // namespace
