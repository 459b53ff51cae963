#pragma once

#include <cstddef>
#include <string_view>

namespace fv::page {

// The fixed pieces the pages are made of. The table cells of the empty page carry the attribute
// "heigth" and the table has no row element: viewers lay that out as one centred line.
inline constexpr std::u16string_view kStyle =
    u"<style type=\"text/css\">img{padding: 3px 3px 3px 3px;}</style>";
inline constexpr std::u16string_view kBoldOpen = u"<B>";
inline constexpr std::u16string_view kBoldClose = u"</B><BR />";
inline constexpr std::u16string_view kDateOpen = u"<SMALL><SPAN style=\"color:#A2A2A2\">";
inline constexpr std::u16string_view kDateClose = u"</SPAN></SMALL><BR />";
inline constexpr std::u16string_view kLineBreak = u"<BR />";
inline constexpr std::u16string_view kDoubleBreak = u"<BR /><BR />";
inline constexpr std::u16string_view kLinkOpen = u"<A href=\"";
inline constexpr std::u16string_view kLinkMiddle = u"\">";
inline constexpr std::u16string_view kLinkClose = u"</A>";
inline constexpr std::u16string_view kRule = u"<HR />";
inline constexpr std::u16string_view kEmpty1 =
    u"<TABLE border=\"0\" width=\"100%\" height=\"90%\" cellspacing=\"0\" cellpadding=\"0\">";
inline constexpr std::u16string_view kEmpty2 =
    u"<TD heigth=\"40%\">&nbsp;</TD><TD align=\"center\"><SPAN style=\"color:#A2A2A2\">";
inline constexpr std::u16string_view kEmpty2Reader =
    u"<TD heigth=\"40%\">&nbsp;</td><td align=\"center\"><SPAN style=\"color:#A2A2A2\">";
inline constexpr std::u16string_view kEmpty3 = u"</SPAN></TD><TD heigth=\"35%\">&nbsp;</TD>";
inline constexpr std::u16string_view kEmpty4 = u"</TABLE>";

inline constexpr std::u16string_view kReadMoreOnline = u"Read More Online...";
inline constexpr std::u16string_view kNoFeedsInChannel = u"No feeds in selected channel";

// The channel page is collected in a buffer of this many UTF-16 units, its terminating zero included,
// and handed on whenever the next piece would not fit; descriptions go in blocks of kDescriptionBlock.
inline constexpr std::size_t kPageBufferUnits = 70000;
inline constexpr std::size_t kDescriptionBlock = 500;

} // namespace fv::page
