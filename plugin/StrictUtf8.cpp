/*
 * Walks the bytes one sequence at a time. The lead byte fixes how many continuation bytes follow
 * and the smallest code point that length may carry. The decoded value must reach that minimum,
 * stay outside the surrogate range and not exceed U+10FFFF.
 */
#include "plugin/StrictUtf8.h"

namespace orvane
{
bool isStrictUtf8 (const char* text, int n)
{
    const auto* s = reinterpret_cast<const unsigned char*> (text);
    for (int i = 0; i < n;)
    {
        const unsigned c = s[i];
        int extra = 0;
        unsigned min = 0, cp = 0;
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        if ((c & 0xe0) == 0xc0)
        {
            extra = 1;
            min = 0x80;
            cp = c & 0x1f;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            extra = 2;
            min = 0x800;
            cp = c & 0x0f;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            extra = 3;
            min = 0x10000;
            cp = c & 0x07;
        }
        else
            return false;
        for (int k = 1; k <= extra; ++k)
        {
            if (i + k >= n || (s[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3fu);
        }
        // C0 80 decodes to 0, below 0x80, so it is an overlong form; ED A0 80 decodes to 0xD800, a
        // surrogate.
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace orvane
