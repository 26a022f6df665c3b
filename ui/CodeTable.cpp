/*
 * Generates the Help document of control codes, in English or simplified Chinese, from the command
 * and reply catalogues. CodeTableHtml writes a fixed frame-layout table, then one row for each
 * entry of Commands() and Replies(), translating names through the glossary and describing
 * payloads with PayloadText. Under every command it adds an example frame. MakeExample fills the
 * payload field by field with plausible values and records which bytes belong to lock codes.
 * MakeFrame wraps that payload, and ExampleFrameText prints the frame in hex with those bytes
 * masked.
 */
#include "ui/CodeTable.h"

#include <QStringList>
#include <array>
#include <string_view>

#include "protocol/Commands.h"
#include "protocol/Command.h"

namespace merida {

namespace {

// english is matched exactly, case included, against the catalogue's command, reply and field
// names; chinese holds UTF-8 bytes and is decoded when used.
struct Term {
    std::string_view english;
    const char* chinese;  // UTF-8
};

// Command, reply and field names in simplified Chinese.
constexpr std::array kGlossary{
    Term{"delay unit", "延时单位"},
    Term{"compressor", "压缩器"},
    Term{"low-pass", "低通(高切)"},
    Term{"high-pass", "高通(低切)"},
    Term{"PEQ band", "PEQ频段"},
    Term{"gain", "增益"},
    Term{"mute", "静音"},
    Term{"polarity", "极性"},
    Term{"delay", "延时"},
    Term{"routing", "路由"},
    Term{"link word", "联动字"},
    Term{"EQ bypass", "EQ旁通"},
    Term{"channel name", "通道名称"},
    Term{"gate", "噪声门"},
    Term{"limiter", "限幅器"},
    Term{"mixing level", "混音电平"},
    Term{"GEQ band", "GEQ频段"},
    Term{"GEQ bypass", "GEQ旁通"},
    Term{"copy channel", "通道复制"},
    Term{"work mode", "工作模式"},
    Term{"connect", "连接"},
    Term{"disconnect", "断开连接"},
    Term{"poll", "轮询"},
    Term{"identify", "读取识别码"},
    Term{"current preset number", "当前预设编号"},
    Term{"recall preset", "调用预设"},
    Term{"store preset", "存储预设"},
    Term{"read preset flags", "读取预设标志"},
    Term{"factory default", "恢复出厂设置"},
    Term{"select preset for reading", "选择要读取的预设"},
    Term{"write preset page", "写入预设页"},
    Term{"preset name", "预设名称"},
    Term{"read live image page", "读取当前参数页"},
    Term{"read selected preset page", "读取所选预设页"},
    Term{"read preset name", "读取预设名称"},
    Term{"read lock state", "读取锁定状态"},
    Term{"submit lock code", "提交解锁密码"},
    Term{"set lock code", "设置锁定密码"},
    Term{"read EEPROM", "读取EEPROM"},
    Term{"write EEPROM", "写入EEPROM"},
    Term{"read levels", "读取电平"},
    Term{"restart unit", "重启设备"},
    Term{"acknowledge", "应答"},
    Term{"connected", "已连接"},
    Term{"identity", "识别码"},
    Term{"EEPROM bytes", "EEPROM数据"},
    Term{"preset flags", "预设标志"},
    Term{"live image page", "当前参数页"},
    Term{"page written", "已写入页"},
    Term{"preset page", "预设页"},
    Term{"lock state", "锁定状态"},
    Term{"lock code result", "密码结果"},
    Term{"levels", "电平"},
    // Field names.
    Term{"ch", "通道"},
    Term{"unit", "单位"},
    Term{"ratio", "压缩比"},
    Term{"attack", "启动时间"},
    Term{"release", "释放时间"},
    Term{"knee", "拐点"},
    Term{"threshold", "阈值"},
    Term{"frequency", "频率"},
    Term{"type", "类型"},
    Term{"band", "频段"},
    Term{"q", "Q值"},
    Term{"bypassed", "旁通"},
    Term{"muted", "静音"},
    Term{"inverted", "反相"},
    Term{"samples", "采样数"},
    Term{"mode", "模式"},
    Term{"setting", "设定"},
    Term{"link", "联动"},
    Term{"name", "名称"},
    Term{"hold", "保持时间"},
    Term{"input", "输入"},
    Term{"level", "电平"},
    Term{"from", "源通道"},
    Term{"to", "目标通道"},
    Term{"preset", "预设编号"},
    Term{"index", "索引"},
    Term{"page", "页号"},
    Term{"data", "数据"},
    Term{"zero", "零"},
    Term{"code", "密码"},
    Term{"address", "地址"},
    Term{"count", "字节数"},
    Term{"flags", "标志"},
    Term{"status", "状态"},
    Term{"result", "结果"},
};

// Linear search of the glossary, done only for Chinese. A name missing from the glossary, and
// every name in English, comes out as the English text itself, read as Latin-1; e.g. 'gain' gives
// 增益 in Chinese and 'gain' in English.
QString Name(std::string_view english, DocLanguage language) {
    if (language == DocLanguage::Chinese) {
        for (const Term& term : kGlossary) {
            if (term.english == english) return QString::fromUtf8(term.chinese);
        }
    }
    return QString::fromLatin1(english.data(), static_cast<qsizetype>(english.size()));
}

// Uppercase hex padded to at least two digits: 11 gives '0B', 0xAB gives 'AB'; values above 255
// get more digits.
QString Hex(unsigned value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// A plausible value for a field, so that the example frames show real encodings.
unsigned ExampleWord(std::string_view field, std::uint8_t commandCode) {
    // PEQ and GEQ gains use a different word for the same 0 dB than the other gain commands.
    // Fields not listed here fall through to 1.
    if (field == "gain") return (commandCode == code::Peq || commandCode == code::Geq) ? 120u : 280u;  // 0 dB
    if (field == "frequency") return 170;  // 1 kHz
    if (field == "samples") return 96;     // 1 ms
    if (field == "threshold") return 180;  // 0 dB
    if (field == "attack") return 49;
    if (field == "release") return 499;
    if (field == "hold") return 99;
    if (field == "ratio") return 5;
    if (field == "knee") return 3;
    if (field == "level") return 280;
    if (field == "address") return 0;
    return 1;
}

// Output-only commands address output 1 (channel 4); the copy goes from input A to B.
unsigned ExampleChannel(std::string_view field, std::uint8_t commandCode) {
    // 'to', the copy target, gets 1 (input B). Every other channel field, 'from' included, gets 4
    // for the output-only commands Comp, Limit, Matrix and Mix, and 0 (input A) otherwise.
    if (field == "to") return 1;
    const bool outputOnly = commandCode == code::Comp || commandCode == code::Limit || commandCode == code::Matrix ||
                            commandCode == code::Mix;
    return outputOnly ? 4u : 0u;
}

struct Example {
    Command cmd;
    // Parallel to the payload: one flag per byte, true for bytes of a Secret field, so
    // ExampleFrameText can mask exactly those.
    std::vector<bool> secret;  // per payload byte
};

Example MakeExample(const CommandInfo& command) {
    // The command is addressed to unit 1 and starts with an empty payload; each field then appends
    // its bytes in catalogue order.
    Example example{Command(1, command.code), {}};
    for (const PayloadField& field : command.fields) {
        const std::size_t size = FieldSize(field);
        switch (field.kind) {
            case FieldKind::Channel:
                example.cmd.AddByte(ExampleChannel(field.name, command.code));
                break;
            case FieldKind::Byte:
                example.cmd.AddByte(field.name == "count" ? 18u : field.name == "zero" ? 0u : 1u);
                break;
            case FieldKind::Word:
                example.cmd.AddWord(ExampleWord(field.name, command.code));
                break;
            case FieldKind::Text: {
                // A name field of channel-name size gets 'InA'; every other text gets 'Preset 1'.
                // The text is copied up to the field size and the remainder padded with zeros, so
                // a shorter field truncates it and a size of 0 adds nothing.
                const std::string_view text = field.name == "name" && size == kChannelNameSize ? "InA" : "Preset 1";
                for (std::size_t i = 0; i < size; ++i) {
                    example.cmd.AddByte(i < text.size() ? static_cast<unsigned char>(text[i]) : 0u);
                }
                break;
            }
            case FieldKind::Raw:
            // Raw bytes and lock codes are written as zeros; lock code bytes are masked when
            // printed in any case.
            case FieldKind::Secret:
                for (std::size_t i = 0; i < size; ++i) example.cmd.AddByte(0);
                break;
        }
        // Appends FieldSize flags for every field, whatever its kind: one flag per byte that
        // FieldSize counts for the field.
        example.secret.insert(example.secret.end(), size, field.kind == FieldKind::Secret);
    }
    return example;
}

// One 'name (unit)' entry per field, joined with commas. A Text field of size 0 takes the rest of
// the payload, a Word is shown as a word (low byte first in Chinese), and anything else by its
// byte count, e.g. a one-byte 'ch' field reads 'ch (1 B)'. A command with no fields gives 'none'.
QString PayloadText(std::span<const PayloadField> fields, DocLanguage language) {
    if (fields.empty()) return language == DocLanguage::Chinese ? QStringLiteral("无") : QStringLiteral("none");
    QStringList parts;
    for (const PayloadField& field : fields) {
        const std::size_t size = FieldSize(field);
        QString unit;
        if (field.kind == FieldKind::Text && size == 0) {
            unit = language == DocLanguage::Chinese ? QStringLiteral("其余字节") : QStringLiteral("rest");
        } else if (field.kind == FieldKind::Word) {
            unit = language == DocLanguage::Chinese ? QStringLiteral("字,低字节在前") : QStringLiteral("word");
        } else {
            unit = QString::number(size) + (language == DocLanguage::Chinese ? QStringLiteral("字节") : QStringLiteral(" B"));
        }
        parts.append(Name(field.name, language) + QStringLiteral(" (") + unit + QLatin1Char(')'));
    }
    return parts.join(QStringLiteral(", "));
}

// text is inserted as is, so callers may pass markup; style, when given, becomes the cell's inline
// CSS.
QString Cell(const QString& text, const char* style = nullptr) {
    if (style == nullptr) return QStringLiteral("<td>") + text + QStringLiteral("</td>");
    return QStringLiteral("<td style=\"") + QLatin1String(style) + QStringLiteral("\">") + text + QStringLiteral("</td>");
}

}  // namespace

QString ExampleFrameText(const CommandInfo& command) {
    const Example example = MakeExample(command);
    const Bytes frame = MakeFrame(example.cmd);
    bool anySecret = false;
    QStringList bytes;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // Bytes 0-5 are the start marker, sender, receiver, length and code, so payload byte k
        // sits at frame index 6 + k. The bound keeps the bytes after the payload out of the flag
        // lookup.
        const bool inPayload = i >= 6 && i - 6 < example.secret.size();
        const bool secret = inPayload && example.secret[i - 6];
        anySecret = anySecret || secret;
        // The check byte is last and is the XOR of everything before it. Once any lock code byte
        // has been masked, the check byte is masked too, since the hidden bytes could be worked
        // out from it.
        const bool check = i + 1 == frame.size();
        bytes.append(secret || (check && anySecret) ? QStringLiteral("**") : Hex(frame[i]));
    }
    return bytes.join(QLatin1Char(' '));
}

QString CodeTableHtml(DocLanguage language) {
    const bool zh = language == DocLanguage::Chinese;
    // Picks one of two literal UTF-8 texts by language; it does not go through Qt's translation
    // system.
    auto tr = [zh](const char* en, const char* cn) { return zh ? QString::fromUtf8(cn) : QString::fromUtf8(en); };

    QString html;
    html += QStringLiteral("<html><body style=\"color:#1c1e21; background:#ffffff;\">");
    html += QStringLiteral("<h2>") + tr("MERIDA RS232 Control Codes", "MERIDA RS232 通讯协议控制代码") + QStringLiteral("</h2>");
    html += QStringLiteral("<p>") +
            tr("The unit is controlled with short binary frames. The same frames travel over RS-232 "
               "(115200 baud, 8 data bits, no parity, 1 stop bit), over Ethernet (TCP port 9761) and over "
               "USB (one frame per HID report).",
               "设备通过简短的二进制帧进行控制。同样的帧可经由 RS-232（115200 波特，8 位数据位，无校验，"
               "1 位停止位）、以太网（TCP 端口 9761）或 USB（每个 HID 报告一帧）传送。") +
            QStringLiteral("</p>");

    html += QStringLiteral("<h3>") + tr("Frame", "帧格式") + QStringLiteral("</h3>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    html += QStringLiteral("<tr style=\"background:#dde3ea;\">") + Cell(tr("Byte", "字节")) + Cell(tr("Content", "内容")) +
            QStringLiteral("</tr>");
    const std::array<std::pair<const char*, std::pair<const char*, const char*>>, 8> frameRows{{
        {"0-1", {"10 02: start of frame", "10 02：帧头"}},
        {"2", {"sender: 00 from the PC, the unit ID in a reply", "发送方：电脑发出为 00，应答中为设备 ID"}},
        {"3", {"receiver: the unit ID (1-254, default 01)", "接收方：设备 ID（1-254，默认 01）"}},
        {"4", {"N = payload length + 1", "N = 数据长度 + 1"}},
        {"5", {"command code", "命令代码"}},
        {"6 ...", {"payload, N - 1 bytes; words low byte first", "数据，共 N - 1 字节；字为低字节在前"}},
        {"N+5, N+6", {"10 03: end of frame", "10 03：帧尾"}},
        {"N+7", {"check: XOR of every byte before it", "校验：之前所有字节的异或"}},
    }};
    for (const auto& row : frameRows) {
        html += QStringLiteral("<tr>") + Cell(QString::fromLatin1(row.first), "font-family:monospace;") +
                Cell(tr(row.second.first, row.second.second)) + QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<p>") +
            tr("Channel numbers: 00-03 are inputs A-D, 04-0B outputs 1-8. Every parameter command is "
               "acknowledged with reply 01. Lock codes are shown as **.",
               "通道编号：00-03 为输入 A-D，04-0B 为输出 1-8。每条参数命令均以应答 01 确认。锁定密码显示为 **。") +
            QStringLiteral("</p>");

    html += QStringLiteral("<h3>") + tr("Commands", "命令") + QStringLiteral("</h3>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    html += QStringLiteral("<tr style=\"background:#dde3ea;\">") + Cell(tr("Code", "代码")) + Cell(tr("Command", "命令")) +
            Cell(tr("Payload", "数据")) + Cell(tr("Reply", "应答")) + QStringLiteral("</tr>");
    // Each command gets two rows: its code, name, payload and reply, then its example frame in a
    // cell spanning the other three columns beside an empty code cell.
    for (const CommandInfo& command : Commands()) {
        // A command without a reply code shows 'none'.
        const QString reply = command.reply ? Hex(*command.reply) : tr("none", "无");
        html += QStringLiteral("<tr>") + Cell(Hex(command.code), "font-family:monospace; font-weight:bold;") +
                Cell(Name(command.name, language)) + Cell(PayloadText(command.fields, language)) +
                Cell(reply, "font-family:monospace;") + QStringLiteral("</tr>");
        html += QStringLiteral("<tr>") + Cell(QString()) +
                QStringLiteral("<td colspan=\"3\" style=\"font-family:monospace; color:#35597a;\">") +
                tr("Example: ", "示例：") + ExampleFrameText(command) + QStringLiteral("</td></tr>");
    }
    html += QStringLiteral("</table>");

    html += QStringLiteral("<h3>") + tr("Replies", "应答") + QStringLiteral("</h3>");
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    html += QStringLiteral("<tr style=\"background:#dde3ea;\">") + Cell(tr("Code", "代码")) + Cell(tr("Reply", "应答")) +
            Cell(tr("Payload", "数据")) + QStringLiteral("</tr>");
    // Replies have no reply or example of their own, so their table has only three columns.
    for (const ReplyInfo& reply : Replies()) {
        html += QStringLiteral("<tr>") + Cell(Hex(reply.code), "font-family:monospace; font-weight:bold;") +
                Cell(Name(reply.name, language)) + Cell(PayloadText(reply.fields, language)) + QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

}  // namespace merida
