/*
 * Builds the account centre's requests, encrypts them, sends them on worker threads and turns the
 * JSON replies into result records for windows. A Start method stores its arguments in members,
 * clears old state where needed and launches a thread that reads those members back, so they have
 * to be set before the launch and left alone until the answer is out. Customer queries and
 * bindings go through PostCenter with RSA-encrypted parameters, while new demo accounts go
 * straight to the web address with AES-encrypted fields. Parsers fill shared members, and the On
 * methods combine these into a heap copy that the registered slot takes over. The Register methods
 * have to run before a query or demo request, because an empty slot drops the answer.
 */
#include "web/RealDemoLogic.h"

#include <cmath>
#include <ctime>

#include "core/AesCipherKey.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/RsaCipher.h"
#include "core/SecuritySettings.h"
#include "core/TextConvert.h"
#include "core/TraceLog.h"
#include "lang/TextRes.h"
#include "platform/AppDir.h"
#include "platform/WorkerThread.h"
#include "web/DomainUpdateMgr.h"
#include "core/WebJson.h"

namespace {

// Upper limit in bytes for the plain text given to one RSA encryption; EncryptCenterParam splits
// longer parameters so that no piece exceeds it.
constexpr std::size_t kChunk = 117;
// With 23 blocks the longest accepted parameter is 23 * 117 = 2691 bytes. If a block encrypts to
// 128 bytes, 23 blocks give 2944 bytes and 3928 Base64 characters, while 24 would give 3072 bytes
// and 4096 characters, one over the limit.
constexpr std::size_t kMaxBlocks = 23;  // the Base64 text of more would not fit 4095 characters
// Counts Base64 characters before URL encoding, so the text finally sent can be longer than this.
constexpr int kRealDemoLogicMaxBase64 = 4095;

CString Text(UINT id) { return CTextRes::GetInstance()->LoadStringW(id); }
std::string TextA(UINT id) { return CStringToString(Text(id)); }
CString Wide(const std::string& s) { return StringToCString(s); }

// Reads one entry of the PhoneAccount section, with an empty string as the default, and cuts
// longer values to 259 characters.
CString PhoneAccountValue(const char16_t* key) {
    CString v = CClientConfig::GetString(u"PhoneAccount", key, u"");
    if (v.GetLength() > 259) v = v.Left(259);
    return v;
}

std::string Prefix() { return CStringToString(CConfig::GetInstance()->GetPhonePrefix()); }

// Encrypts one field with the AES key chosen by keyType and returns hex digits, which need no
// further URL encoding. Callers pass the company number or page type as the key type.
std::string Hex(const std::string& plain, int keyType) { return AesCipherKey::ForKeyType(keyType).EncryptToHex(plain); }

// Overwrites the characters in place and keeps the length, so the string is still usable but holds
// only zero bytes. Copies made earlier, such as a converted CString, are not touched.
void Wipe(std::string& s) { std::fill(s.begin(), s.end(), '\0'); }

}  // namespace

// The instance is created on first use and not deleted, so the pointer captured by worker threads
// stays valid while the process shuts down.
CRealDemoLogic* CRealDemoLogic::GetInstance() {
    static CRealDemoLogic* logic = new CRealDemoLogic;
    return logic;
}

// Gives whole seconds, from m_clock when one is set and otherwise from the system. The request
// builders append "000" to turn the value into milliseconds.
long long CRealDemoLogic::Now() const { return m_clock ? m_clock() : static_cast<long long>(std::time(nullptr)); }

// ---------------------------------------------------------------- login information

void CRealDemoLogic::SetLoginInfo(const CString& phone, const CString& account, const CString& password, int isReal,
                                  int byPhone) {
    // Two of these values change later without another call here: a parsed customer reply replaces
    // loginPhone, and OnLoginByPhone sets loginByPhone from the query's outcome.
    loginPhone = phone;
    loginAccount = account;
    loginPassword = password;
    loginIsReal = isReal;
    loginByPhone = byPhone;
}

void CRealDemoLogic::SetPhoneLogin(int flag, const CString& phone) {
    phoneLogin = flag;
    phoneLoginNumber = phone;
}

// Answers 0 only for an 8 or 9 character text with the prefix of the current company, and 1 for
// everything else. With companyId 1, "86123456" gives 0, but "8612345" has 7 characters and gives
// 1; with companyId 2 the result is 1 whatever the text.
int CRealDemoLogic::IsDemoAccount(const CString& text) const {
    const int n = text.GetLength();
    if (n == 8 || n == 9) {
        if (companyId == 16 && text.Left(2) == u"84") return 0;
        if (companyId == 1 && text.Left(2) == u"86") return 0;
    }
    return 1;
}

// The code is searched as a substring, so "1026" is recognised inside a longer code as well. The
// two known cases replace the server's message with a local text; otherwise message and code are
// shown as received.
CString CRealDemoLogic::GetLoginErrorText(const std::string& code, const std::string& message) const {
    CString out;
    if (code.find("1026") != std::string::npos) out.Format(u"%s(%s)", Text(13571), Wide(code));
    else if (code.find("NOT JSON FORMAT DATA") != std::string::npos) out.Format(u"%s(-1001)", Text(9530));
    else out.Format(u"%s %s", Wide(message), Wide(code));
    return out;
}

// Codes are matched as substrings in table order, and the first hit wins, with the full received
// code added in brackets. A server message is shown only when the code is exactly "0"; unknown
// codes and an empty message end in the general text 9530.
CString CRealDemoLogic::GetBindErrorText(const std::string& code, const std::string& message) const {
    static const struct {
        const char* code;
        UINT text;
    } kCodes[] = {{"RA0001", 13567}, {"RA0002", 13623}, {"RA0003", 13615},
                  {"RA0004", 13619}, {"RA0005", 13627}, {"RA0007", 13571}};
    CString out;
    for (const auto& c : kCodes) {
        if (code.find(c.code) != std::string::npos) {
            out.Format(u"%s(%s)", Text(c.text), Wide(code));
            return out;
        }
    }
    if (code == "0" && !message.empty()) return Wide(message);
    return Text(9530);
}

CString CRealDemoLogic::GetCenterUrl() { return PhoneAccountValue(u"CenterUrl"); }
CString CRealDemoLogic::GetWebUrl() { return PhoneAccountValue(u"WebUrl"); }
CString CRealDemoLogic::GetLoginName() { return PhoneAccountValue(u"LoginName"); }

// ---------------------------------------------------------------- request pipeline

std::string CRealDemoLogic::KeyFileFor(const std::string& keyName) {
    // An empty key name selects public.pem, and a name such as "abc" selects abc.pem in the
    // program folder. The path is returned as UTF-8; an empty result means the name was refused
    // and makes EncryptCenterParam give up.
    const CString dir = GetAppDir();
    const CString name = keyName.empty() ? CString(u"public.pem") : StringToCString(keyName + ".pem");
    const CString path = platform::PathJoin(dir, name);
    // The key name is configuration; it still names a file of the program folder only.
    if (!platform::IsPathInside(dir, path)) return std::string();
    return CStringToUtf8(path);
}

// Letters and digits pass through, white space becomes '+', and other bytes become %XX with
// upper-case digits, including '-', '_' and '.'. The Base64 text "a+b/=" becomes "a%2Bb%2F%3D",
// which keeps its plus signs from being read as spaces.
std::string CRealDemoLogic::UrlEncodeString(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three output characters per input byte is the worst case, so the string does not have to
    // grow in the loop.
    out.reserve(text.size() * 3);
    // The bytes are taken as unsigned because isalnum is undefined for negative values and the
    // shift by 4 has to yield an index from 0 to 15.
    for (unsigned char c : text) {
        if (std::isalnum(c)) out += static_cast<char>(c);
        else if (c == ' ' || (c >= '\t' && c <= '\r')) out += '+';
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Returns the parameter RSA-encrypted, Base64-encoded and URL-encoded. An empty string stands for
// every failure as well as for empty input, so a caller has to treat it as nothing to send.
std::string CRealDemoLogic::EncryptCenterParam(const std::string& plain, const std::string& keyName) {
    if (plain.empty()) return std::string();
    const std::size_t length = plain.size();
    // The block count is the length divided by 117, rounded up: 117 bytes need 1 block, 118 need 2
    // and 250 need 3.
    const std::size_t n = static_cast<std::size_t>(std::ceil(static_cast<double>(length) / kChunk));
    if (n > kMaxBlocks) {
        WriteLog(LOG_LEVEL_WARNING, u"[realdemo] logic: parameter of %d bytes is too long", static_cast<int>(length));
        return std::string();
    }
    // Spreads the bytes evenly instead of filling the first blocks. For 250 bytes and 3 blocks the
    // size is 84, giving pieces of 84, 84 and 82. Since there are enough blocks for 117 bytes
    // each, the rounded-up size cannot exceed 117.
    const std::size_t c = static_cast<std::size_t>(std::ceil(static_cast<double>(length) / static_cast<double>(n)));
    const std::string keyPath = KeyFileFor(keyName);
    if (keyPath.empty()) return std::string();
    std::string cipher;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = i * c;
        // The last piece takes whatever remains, which can be shorter than the others when the
        // length does not divide evenly.
        const std::string chunk = i + 1 == n ? plain.substr(from) : plain.substr(from, c);
        const std::string block = RsaEncryptWithKeyFile(keyPath, chunk);
        // A lost chunk would send a parameter the centre cannot read back: nothing is sent.
        if (block.empty()) return std::string();
        cipher += block;
    }
    // The cipher blocks are joined as raw bytes first and encoded once, so Base64 padding can
    // occur only at the end of the whole text.
    const CString base64 = Base64Encode(cipher);
    if (base64.GetLength() > kRealDemoLogicMaxBase64) return std::string();
    return UrlEncodeString(CStringToString(base64));
}

// Key type 2 selects the second key, and other types share the application key.
std::string CRealDemoLogic::SelectParamKey(int keyType) {
    const SecurityKeys k = CSecuritySettings::Instance().Get();
    return keyType == 2 ? k.secondKey : k.appKey;
}

std::string CRealDemoLogic::GetLoginInfoKey(int) { return CSecuritySettings::Instance().Get().digitKey; }

// Sends one encrypted parameter to the centre. Returns 0 on success, -10 when encryption gave
// nothing and no request was made, or else the transport's own code. The reply and length outputs
// are written only on success and may be null.
int CRealDemoLogic::PostCenter(const CString& param, std::string* reply, int* length) {
    const CString base = CDomainUpdateMgr::GetInstance()->ReplaceDomain(GetCenterUrl());
    // The login name serves twice: it is sent in the request body and it names the key file used
    // for encryption, so changing the setting also needs a matching .pem file.
    const std::string loginName = CStringToString(GetLoginName());
    std::string plain = CStringToString(param);
    const std::string cipher = EncryptCenterParam(plain, loginName);
    // The clear parameter can contain a password, so this local copy is overwritten as soon as the
    // cipher text exists.
    Wipe(plain);
    if (cipher.empty()) {
        WriteLog(LOG_LEVEL_EVENT, u"logic:postcenterurlparam encrypt NULL.");
        return -10;
    }
    const std::string body = "loginName=" + loginName + "&param=" + cipher;
    const std::string baseA = CStringToString(base);
    const std::string url = baseA + "/invokeApi/invoke";
    std::string answer;
    int size = 0;
    const int rc = HttpRequest(baseA.c_str(), url.c_str(), body.c_str(), &answer, &size, TRUE, TRUE);
    // The transport code is shifted by 3000 for display, so success is recorded as 3000 and a
    // result of 5 as 3005. The text with the number in brackets is built only on failure.
    transportCode = rc + 3000;
    if (rc != 0) {
        CString t;
        t.Format(u"%s(%d)", Text(9806), rc + 3000);
        transportText = CStringToString(t);
        return rc;
    }
    WriteLog(LOG_LEVEL_EVENT, u"posturl:[%s]", Utf8StringToCString(url));
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::postrecenterurlparam len=%d, ret=[%s]", size,
             Utf8StringToCString(TruncateTo2572(answer)));
    if (reply) *reply = std::move(answer);
    if (length) *length = size;
    return 0;
}

// ---------------------------------------------------------------- customer query

void CRealDemoLogic::StartPhoneLoginQuery(const CString& phone, const CString& password, HWND context) {
    // These copies are stored even when no query starts; OnLoginByPhone later puts loginPasswordA
    // into its result.
    loginPhoneA = CStringToString(phone);
    loginPasswordA = CStringToString(password);
    // A phone text below 9 characters starts no query, so no answer reaches the context window
    // either.
    if (phone.GetLength() >= 9) StartCustomerQuery(loginPhoneA, loginPasswordA, 0, context);
}

// Stores the request, empties the account lists and starts the query thread. The kind, 0 to 4,
// decides which On method reports the result. It returns 0 even if no thread could be started;
// that case is only logged and no callback follows.
int CRealDemoLogic::StartCustomerQuery(const std::string& phone, const std::string& password, int kind, HWND context) {
    queryPhone = Wide(phone);
    queryPassword = Wide(password);
    queryKind = kind;
    callbackContext = context;
    // The parser appends to these lists, so they have to be emptied before a query; otherwise
    // accounts of the previous phone would be mixed with the new ones.
    primaryReal.clear();
    primaryDemo.clear();
    realList.clear();
    demoList.clear();
    if (!platform::StartWorkerThread([this] { CustomerQueryThread(this); }))
        WriteLog(LOG_LEVEL_WARNING, u"[realdemo] no worker thread for the customer query");
    return 0;
}

// Runs on the worker thread and takes its arguments from the members that StartCustomerQuery
// filled.
int CRealDemoLogic::CustomerQueryThread(CRealDemoLogic* client) {
    if (!client) return 1;
    client->QueryCustomerByMobile(CStringToString(client->queryPhone), CStringToString(client->queryPassword), client->companyId);
    return 0;
}

// The _url value is written already encoded, with %2F for each slash. The timestamp is seconds
// with three zeros appended, so 1000 becomes "1000000" milliseconds.
std::string CRealDemoLogic::BuildCustomerQueryParam(const std::string& phone, const std::string& password, long long now) const {
    return "mobileNo=" + phone + "&mobilePrefix=" + Prefix() + "&password=" + password +
           "&_url=%2Frelated_account%2FgetCustomerByMobileNoAndPassword&_timestamp=" + std::to_string(now) + "000";
}

// Does the whole query on the calling thread: build, send, parse, then report. Both phone and
// password are stored again because the On methods read queryPhone and queryPassword, also when
// this is called directly.
void CRealDemoLogic::QueryCustomerByMobile(const std::string& phone, const std::string& password, int company) {
    queryPhone = Wide(phone);
    queryPassword = Wide(password);
    std::string param = BuildCustomerQueryParam(phone, password, Now());
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::getcustomerbymobile phone=%s, companyid=%d", Wide(phone), company);
    std::string reply;
    int length = 0;
    int ret = PostCenter(Wide(param), &reply, &length);
    Wipe(param);
    // The parser runs only after a successful transfer, so ret holds either a PostCenter code or a
    // parser code.
    if (ret == 0) ret = ParsePhoneAccountJson(reply);
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::getcustomerbymobile  ret=[%d]", ret);
    // A failed query is reported too, with ret carrying the failure, so the receiving window can
    // stop waiting. A kind outside 0 to 4 ends without a report.
    switch (queryKind) {
    case 0: OnLoginByPhone(ret); break;
    case 1: OnQueryDemoByReal(ret); break;
    case 2: OnQueryRealByDemo(ret); break;
    case 3: OnRealAccounts(ret, 0); break;
    case 4: OnRealAccounts(ret, 1); break;
    default: break;
    }
}

// Reads a customer reply into the primary and linked account lists. Returns -1 if the text is not
// a JSON object, 1 if the outer code is not SUCCESS, 2 if the inner code is not OK, 5 if accounts
// were read but an error object came with them, and 0 otherwise.
int CRealDemoLogic::ParsePhoneAccountJson(const std::string& reply) {
    errCode.clear();
    errMsg.clear();
    const CString logged = Utf8StringToCString(TruncateTo2572(reply));
    Json::Value root;
    if (!webjson::Parse(reply, root) || !root.isObject()) {
        errMsg = TextA(9530);
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsephoneaccountjson error ret=[%s]", logged);
        return -1;
    }
    if (webjson::Text(root, "code") != "SUCCESS") {
        if (webjson::IsString(root, "error")) errMsg = TextA(9530);
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsephoneaccountjson code error ret=[%s]", logged);
        return 1;
    }
    const Json::Value& result = webjson::Member(root, "result");
    // The reply has two layers: the outer code tells whether the call went through, and the code
    // inside result tells whether the customer lookup did.
    if (webjson::Text(result, "code") != "OK") {
        const Json::Value& error = webjson::Member(result, "error");
        if (error.isObject()) {
            errCode = webjson::Text(error, "code");
            errMsg = webjson::Text(error, "message");
        }
        // A refused lookup leaves no accounts behind, so the On methods report the state for no
        // accounts together with the centre's error.
        primaryReal.clear();
        primaryDemo.clear();
        realList.clear();
        demoList.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsephoneaccountjson resultcode error ret=[%s]", logged);
        return 2;
    }
    const Json::Value& inner = webjson::Member(result, "result");
    if (inner.isObject()) {
        // Fields common to both environments are read once; the real and the demo record then
        // start as copies that differ in kind, id and number.
        CustomerAccount a;
        a.companyId = webjson::Int(inner, "companyId");
        a.mobilePhone = webjson::Text(inner, "mobilePhone");
        a.mobilePhonePrefix = webjson::Text(inner, "mobilePhonePrefix");
        a.uuid = webjson::Text(inner, "uuid");
        a.matchPassword = webjson::Bool(inner, "matchPassword");
        a.isPrimary = true;
        // The uuid is kept because the later result records carry it to the window, and loginPhone
        // now takes the number as the centre stores it.
        queryUuid = a.uuid;
        loginPhone = Wide(a.mobilePhone);
        std::uint32_t id = 0;
        const std::string real = webjson::Text(inner, "customerNumber");
        // A primary record is added only when its number is present, so each primary list gains at
        // most one entry per reply. A customer with just a demo number fills primaryDemo and
        // leaves primaryReal alone.
        if (!real.empty()) {
            CustomerAccount r = a;
            r.kind = 0;
            r.kvz3CustomerId = webjson::UInt32(inner, "kvz3CustomerId", &id) ? static_cast<int>(id) : 0;
            r.customerNumber = real;
            primaryReal.push_back(r);
        }
        const std::string demo = webjson::Text(inner, "demoCustomerNumber");
        if (!demo.empty()) {
            CustomerAccount d = a;
            d.kind = 1;
            d.kvz3CustomerId = webjson::Int(inner, "kvz3DemoCustomerId");
            d.customerNumber = demo;
            primaryDemo.push_back(d);
        }
    }
    const Json::Value& context = webjson::Member(result, "context");
    // Appends one linked list from the context object; a missing or non-array entry adds nothing
    // and is not treated as an error.
    const auto readList = [&](const char* name, int kind, std::list<CustomerAccount>& out) {
        const Json::Value& list = webjson::Member(context, name);
        if (!list.isArray()) return;
        for (const Json::Value& e : list) {
            CustomerAccount a;
            a.kind = kind;
            a.companyId = webjson::Int(e, "companyId");
            a.kvz3CustomerId = webjson::Int(e, "kvz3CustomerId");
            a.customerNumber = webjson::Text(e, "customerNumber");
            a.isPrimary = false;
            a.mobilePhone = webjson::Text(e, "mobilePhone");
            a.mobilePhonePrefix = webjson::Text(e, "mobilePhonePrefix");
            a.matchPassword = webjson::Bool(e, "matchPassword");
            out.push_back(a);
        }
    };
    readList("realCustomerList", 0, realList);
    readList("demoCustomerList", 1, demoList);
    const Json::Value& error = webjson::Member(result, "error");
    // An error object next to an OK code gives 5, but the accounts read above stay in the lists
    // and can still be reported.
    if (error.isObject()) {
        errCode = webjson::Text(error, "code");
        errMsg = webjson::Text(error, "message");
        return 5;
    }
    errCode.clear();
    errMsg.clear();
    return 0;
}

// Condenses which accounts exist into one code and also copies the first primary records to
// currentReal and currentDemo. The On methods call it before reading those two, and without a
// primary record the corresponding copy is left unchanged.
int CRealDemoLogic::GetAccountsCode() {
    if (!primaryReal.empty()) currentReal = primaryReal.front();
    if (!primaryDemo.empty()) currentDemo = primaryDemo.front();
    const std::size_t r = primaryReal.size(), d = primaryDemo.size();
    // Only linked demo accounts count here, not the primary one, so a primary demo account plus
    // one linked demo account is still not "many".
    const bool many = demoList.size() > 1;
    const std::size_t realTotal = r + realList.size(), demoTotal = d + demoList.size();
    // Having both primary accounts is tested first, then a primary real, then a primary demo, then
    // linked accounts alone. For example, one primary real and three linked demo accounts skip
    // this line and give 0x1011; with no demo account the code is 0x100A.
    if (r > 0 && d > 0) return many ? 0x1012 : 0x100C;
    if (r > 0) {
        if (demoTotal == 0) return 0x100A;
        return many ? 0x1011 : 0x100B;
    }
    if (d > 0) {
        if (realTotal > 0) return many ? 0x1010 : 0x1009;
        return many ? 0x100F : 0x1008;
    }
    // Without a primary account the totals equal the linked lists. Two linked real accounts and
    // one linked demo account give 0x1007; without the demo account it is 0x1006.
    if (realTotal > 0) {
        if (many) return 0x100E;
        return demoTotal > 0 ? 0x1007 : 0x1006;
    }
    if (many) return 0x100D;
    return demoTotal > 0 ? 0x1005 : 0x1004;
}

// Reports a phone login query. A primary real account takes precedence over a primary demo
// account, and linked accounts decide only when neither exists. The result is filled in the shared
// model first, and the slot then receives its own copy.
void CRealDemoLogic::OnLoginByPhone(int ret) {
    PhoneLoginResult& m = phoneModel;
    const bool hasReal = !primaryReal.empty(), hasDemo = !primaryDemo.empty();
    const bool many = demoList.size() > 1;
    m.accountsCode = GetAccountsCode();
    // The password match of the first linked real account stands in when there is no primary real
    // account; the demo side has no such substitute and reports false.
    m.realMatch = hasReal ? currentReal.matchPassword : (!realList.empty() ? realList.front().matchPassword : false);
    m.demoMatch = hasDemo ? currentDemo.matchPassword : false;
    if (hasReal) m.realAccount = currentReal.customerNumber;
    else if (!realList.empty()) m.realAccount = realList.front().customerNumber;
    if (hasDemo) m.demoAccount = currentDemo.customerNumber;
    else if (!demoList.empty()) m.demoAccount = demoList.front().customerNumber;
    if (hasReal) {
        m.envReal = 1;
        m.matchPassword = currentReal.matchPassword;
        // A primary real account is chosen for login only if the password matched it. Otherwise
        // the status is 0x1000 with several linked demo accounts and 0x800 with at most one.
        if (m.matchPassword) {
            m.account = currentReal.customerNumber;
            m.status = 0x10;
        } else {
            m.status = many ? 0x1000 : 0x800;
        }
    } else if (hasDemo) {
        m.envReal = 0;
        m.matchPassword = currentDemo.matchPassword;
        // Several linked demo accounts leave the choice open with status 0x200, even though a
        // primary demo account exists. With at most one, the primary demo account is taken
        // directly and the status is 0x1002, whether or not its password matched.
        if (many) {
            m.status = 0x200;
        } else {
            m.account = currentDemo.customerNumber;
            m.status = 0x1002;
        }
    } else if (many) {
        m.status = 0x200;
        m.envReal = 0;
    } else {
        m.status = 0x800;
    }
    m.loginByPhone = 1;
    m.ret = ret;
    m.password = loginPasswordA;
    m.errCode = errCode;
    m.errMsg = errMsg;
    m.transportCode = transportCode;
    m.transportText = transportText;
    auto copy = std::make_unique<PhoneLoginResult>(m);
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::loginbyphone callback envreal=%d,loginbyphone=%d,status=%d,acc=%s,errcode=%s,errmsg=%s",
             copy->envReal, copy->loginByPhone, copy->status, Wide(copy->account), Wide(copy->errCode), Wide(copy->errMsg));
    // Set before the slot is called, so a receiver that asks for it finds the outcome of this
    // query. It differs from the flag in the record, which is 1 even for a failed query.
    loginByPhone = ret == 0 ? 1 : 0;
    if (onLoginByPhone) onLoginByPhone(callbackContext, std::move(copy));
}

// Reports the demo accounts found for a real login. Status 3 means a primary demo account, 4
// exactly one linked account, 2 several linked accounts and 1 none. The accounts list holds only
// linked ones, so the primary account appears solely in demoAccount.
void CRealDemoLogic::OnQueryDemoByReal(int ret) {
    DemoQueryResult& m = demoQueryModel;
    m.accountsCode = GetAccountsCode();
    m.accounts = demoList;
    m.uuid = queryUuid;
    if (!primaryDemo.empty()) {
        m.status = 3;
        m.demoAccount = currentDemo.customerNumber;
        m.matchPassword = currentDemo.matchPassword;
    } else if (!demoList.empty()) {
        m.status = demoList.size() > 1 ? 2 : 4;
        m.matchPassword = demoList.front().matchPassword;
    } else {
        m.status = 1;
    }
    m.ret = ret;
    m.errCode = errCode;
    m.errMsg = errMsg;
    m.retText = std::to_string(ret);
    m.transportText = transportText;
    auto copy = std::make_unique<DemoQueryResult>(m);
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::querydemobyreal acc=%s,status=%d,uuid=%s,errcode=%s,errmsg=%s",
             Wide(copy->demoAccount), copy->status, Wide(copy->uuid), Wide(copy->errCode), Wide(copy->errMsg));
    if (onQueryDemoByReal) onQueryDemoByReal(callbackContext, std::move(copy));
}

// Counts linked real accounts whose phone text equals the queried one exactly; a number written
// with its prefix would not match.
int CRealDemoLogic::CountRealAccountsOfPhone() const {
    const std::string phone = CStringToString(queryPhone);
    int n = 0;
    for (const CustomerAccount& a : realList)
        if (a.mobilePhone == phone) ++n;
    return n;
}

// Reports the real accounts found for a demo login. Status 4 means a primary real account, 2
// linked real accounts for the queried phone and 1 neither. Apart from the accounts code, the
// values are written to the copy alone, so the shared model does not collect them.
void CRealDemoLogic::OnQueryRealByDemo(int ret) {
    AccountQueryResult& m = realByDemoModel;
    m.accountsCode = GetAccountsCode();
    auto copy = std::make_unique<AccountQueryResult>(m);
    // The password comes from the most recent StartBind call, not from the query itself.
    const std::string password = CStringToString(bindPassword);
    if (!primaryReal.empty()) {
        copy->status = 4;
        copy->account = currentReal.customerNumber;
        copy->password = password;
        copy->accounts = primaryReal;
    } else if (CountRealAccountsOfPhone() > 0) {
        copy->status = 2;
        copy->password = password;
        // One match on the phone is enough to hand over the whole linked list, including entries
        // with other phone numbers.
        copy->accounts = realList;
    } else {
        copy->status = 1;
        copy->account = currentDemo.mobilePhone;
    }
    // The loop overwrites account on each pass, so the last entry remains: a list of A and B
    // reports B. Status 1 is left out because its account field carries a phone number.
    if (copy->status != 1)
        for (const CustomerAccount& a : copy->accounts) copy->account = a.customerNumber;
    copy->ret = ret;
    copy->uuid = queryUuid;
    copy->errCode = errCode;
    copy->errMsg = errMsg;
    copy->retText = std::to_string(ret);
    copy->transportText = transportText;
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::querydemobyreal acc=%s,status=%d", Wide(copy->account), copy->status);
    if (onQueryRealByDemo) onQueryRealByDemo(callbackContext, std::move(copy));
}

// Serves query kinds 3 and 4, which differ only in the flag of 0 or 1 passed on to the receiver.
// Status 0 means a primary real account exists, and 1 means the list holds linked accounts or is
// empty.
void CRealDemoLogic::OnRealAccounts(int ret, int flag) {
    AccountQueryResult& m = realAccountsModel;
    m.accountsCode = GetAccountsCode();
    m.status = primaryReal.empty() ? 1 : 0;
    m.account = CStringToString(queryPhone);
    m.password = CStringToString(queryPassword);
    m.uuid = queryUuid;
    m.ret = ret;
    m.errCode = errCode;
    m.errMsg = errMsg;
    m.retText = std::to_string(ret);
    m.transportText = transportText;
    m.flag = flag;
    // The phone has to be copied here, while account still holds it, because the loop below
    // replaces account with a customer number.
    m.phone = m.account;
    m.accounts = primaryReal.empty() ? realList : primaryReal;
    // The last account in the list wins; with an empty list, account keeps the queried phone
    // number.
    for (const CustomerAccount& a : m.accounts) m.account = a.customerNumber;
    if (onRealAccounts) onRealAccounts(callbackContext, std::make_unique<AccountQueryResult>(m));
}

// ---------------------------------------------------------------- binding

void CRealDemoLogic::StartBind(const CString& account, const CString& password, bool isReal, HWND wnd) {
    // BindThread reads these members, so they are set before it starts. The pending flag for the
    // chosen environment is raised beforehand as well, so it is visible while the request is still
    // running.
    bindAccount = account;
    bindPassword = password;
    bindIsReal = isReal ? 1 : 0;
    bindWnd = wnd;
    (isReal ? realBindPending : demoBindPending) = 1;
    if (!platform::StartWorkerThread([this] { BindThread(this); }))
        WriteLog(LOG_LEVEL_WARNING, u"[realdemo] no worker thread for the binding");
}

int CRealDemoLogic::BindThread(CRealDemoLogic* client) {
    if (!client) return 1;
    client->BindCustomer(CStringToString(client->bindAccount), CStringToString(client->bindPassword), client->bindIsReal);
    return 0;
}

// Sends the binding, parses the reply and delivers one record to bindWnd, not to the callback
// context used by the queries.
void CRealDemoLogic::BindCustomer(const std::string& account, const std::string& password, int isReal) {
    std::string param = "customerNumber=" + account + "&tradeEnvironment=" + (isReal ? "REAL" : "DEMO") + "&password=" +
                        password + "&_url=%2Frelated_account%2FbindCustomer&_timestamp=" + std::to_string(Now()) + "000";
    std::string reply;
    int length = 0;
    PostCenter(Wide(param), &reply, &length);
    Wipe(param);
    const int r = ParseBindReply(reply);
    if (r != 0) WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::bindcustomer ret=%d, errcode=%s", r, Wide(bindResult.errCode));
    // The record is a separate heap object that moves to the receiver, so the window can use it
    // after the shared bindResult has changed.
    auto record = std::make_unique<BindResult>();
    record->isReal = isReal != 0;
    record->status = bindResult.status;
    record->errCode = bindResult.errCode;
    record->errMsg = bindResult.errMsg;
    record->uuid = bindResult.uuid;
    record->mobilePhone = bindResult.mobilePhone;
    record->matchPassword = bindResult.matchPassword;
    // Account, password and environment are taken from the request, so the receiver sees what it
    // asked to bind even if the reply names another number.
    record->account = account;
    record->password = password;
    if (isReal) realBindPending = 1;
    // An installed slot replaces the window messages; the return keeps the result from being
    // delivered twice.
    if (onBindResult) {
        onBindResult(bindWnd, r, std::move(record));
        return;
    }
    if (isReal) {
        realBindPending = 1;
        // The result code can be negative and travels as an unsigned WPARAM, so the receiver has
        // to cast it back to int before comparing it with values such as -5.
        platform::PostPayload(bindWnd, WM_BIND_REAL_REPLY, static_cast<WPARAM>(r), std::move(record));
    } else {
        platform::PostPayload(bindWnd, WM_BIND_DEMO_REPLY, static_cast<WPARAM>(r), std::move(record));
    }
}

// Returns 0 when the centre confirms the binding. The negative codes are -1 for an unreadable
// reply or a missing confirmation, -2 for no result object, -3 for an outer code other than
// SUCCESS and -5 for an error with a code or message.
int CRealDemoLogic::ParseBindReply(const std::string& reply) {
    Json::Value root;
    if (!webjson::Parse(reply, root) || !root.isObject()) return -1;
    if (webjson::Text(root, "code") != "SUCCESS") return -3;
    const Json::Value& result = webjson::Member(root, "result");
    if (!result.isObject()) return -2;
    const Json::Value& error = webjson::Member(result, "error");
    if (error.isObject()) {
        bindResult.status = -1;
        bindResult.errCode = webjson::Text(error, "code");
        bindResult.errMsg = webjson::Text(error, "message");
        // An error object with neither code nor message does not count as a failure here; the ok
        // flag further down decides instead.
        if (!bindResult.errCode.empty() || !bindResult.errMsg.empty()) return -5;
    }
    const bool ok = webjson::Bool(result, "ok");
    const Json::Value& inner = webjson::Member(result, "result");
    if (inner.isObject()) {
        std::uint32_t number = 0;
        if (webjson::UInt32(inner, "customerNumber", &number)) {
            bindResult.account = std::to_string(number);
            bindResult.isReal = true;
        }
        // The demo number is read second, so if a reply holds both numbers the demo account is the
        // one kept, with isReal false.
        if (webjson::UInt32(inner, "demoCustomerNumber", &number)) {
            bindResult.account = std::to_string(number);
            bindResult.isReal = false;
        }
        bindResult.matchPassword = webjson::Bool(inner, "matchPassword");
        bindResult.uuid = webjson::Text(inner, "uuid");
        bindResult.mobilePhone = webjson::Text(inner, "mobilePhone");
    }
    bindResult.status = ok ? 0 : -1;
    bindResult.errCode = webjson::Text(error, "code");
    bindResult.errMsg = webjson::Text(error, "message");
    return bindResult.status;
}

// ---------------------------------------------------------------- demo accounts

int CRealDemoLogic::StartNewDemoAccount(const std::string& uuid, const std::string& login, const std::string& mobile) {
    // The uuid replaces the one from the last customer query, so later query results depend on the
    // parser setting it again.
    queryUuid = uuid;
    newDemoLogin = login;
    newDemoMobile = mobile;
    if (!platform::StartWorkerThread([this] { NewDemoAccountThread(this); }))
        WriteLog(LOG_LEVEL_WARNING, u"[realdemo] no worker thread for the demo account");
    return 0;
}

int CRealDemoLogic::NewDemoAccountThread(CRealDemoLogic* client) {
    if (!client) return 1;
    // The company is read when the thread runs, and it selects the request format, the encryption
    // key and the reply parser together.
    client->NewDemoAccount(client->queryUuid, client->companyId, client->newDemoLogin, client->newDemoMobile);
    return 0;
}

// Each company has its own field names and its own choice of encrypted fields, and the company
// number doubles as the AES key type. Companies 1, 8 and 16 send the phone of the last customer
// query, while company 2 uses the mobile argument. Other companies get an empty string.
std::string CRealDemoLogic::BuildNewDemoParam(const std::string& uuid, int company, const std::string& login,
                                              const std::string& mobile) const {
    const std::string prefix = Prefix();
    const std::string phone = CStringToString(queryPhone);
    switch (company) {
    case 1:
        return "openFrom=wm_rv&mobilePrefix=" + prefix + "&uuid=" + Hex(uuid, company) + "&mobileNo=" + Hex(phone, company);
    case 2: {
        std::string m = mobile;
        // Removes a leading country prefix, since this format has no separate field for it. With
        // prefix "86", "8613800" becomes "13800"; rfind starting at 0 tests only the beginning of
        // the text.
        if (!prefix.empty() && m.rfind(prefix, 0) == 0) m = m.substr(prefix.size());
        const std::string q = CStringToString(BuildAccountPageQuery(2, login, m, uuid));
        // The page query starts with '?', which does not belong in a request body. The empty check
        // matters because substr(1) on an empty string throws.
        return q.empty() ? q : q.substr(1);
    }
    case 8:
        return "mobileNo=" + Hex(phone, company) + "&uuid=" + Hex(uuid, company);
    case 16:
        return "mobilePhonePrefix=" + Hex(prefix, company) + "&mobilePhone=" + Hex(phone, company) + "&uuid=" + Hex(uuid, company);
    default:
        return std::string();
    }
}

// Requests a demo account from the web address and reports the outcome through the onNewDemo slot.
// The transport result is not evaluated separately; what the parser makes of the reply text
// determines the status.
void CRealDemoLogic::NewDemoAccount(const std::string& uuid, int company, const std::string& login, const std::string& mobile) {
    const std::string url = CStringToString(CDomainUpdateMgr::GetInstance()->ReplaceDomain(GetWebUrl()));
    const std::string param = BuildNewDemoParam(uuid, company, login, mobile);
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::newdemoaccount url=[%s], param=[%s]", Wide(url), Wide(param));
    std::string reply;
    int length = 0;
    HttpRequest(url.c_str(), url.c_str(), param.c_str(), &reply, &length, TRUE, TRUE);
    // The reply carries the new account's password: it is not logged.
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::newdemoaccount post ret=[%d bytes]", static_cast<int>(reply.size()));
    ParseNewDemoReply(company, reply);
    // The parser's return value is not needed here, because the parsers leave the same status in
    // newDemoModel, from which the copy is made.
    auto copy = std::make_unique<NewDemoResult>(newDemoModel);
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::newdemoaccount result: status=%d,demoacc=%s,errcode=%s,errmsg=%s",
             copy->status, Wide(copy->demoAccount), Wide(copy->errCode), Wide(copy->errMsg));
    if (onNewDemo) onNewDemo(callbackContext, std::move(copy));
}

// Companies differ in reply layout, so each has its own parser; all four fill newDemoModel and
// return its status, where 0 means an account was created.
int CRealDemoLogic::ParseNewDemoReply(int company, const std::string& reply) {
    switch (company) {
    case 1: return ParseNewDemoJson1(reply);
    case 2: return ParseNewDemoJson2(reply);
    case 8: return ParseNewDemoJson8(reply);
    case 16: return ParseNewDemoJson16(reply);
    default: return 0;
    }
}

namespace {

// Common first step of the four parsers. On text that is not a JSON object it fills in the failure
// itself, with status -1, so the caller has only to return that status.
bool NewDemoRoot(const std::string& reply, Json::Value& root, NewDemoResult& m) {
    if (webjson::Parse(reply, root) && root.isObject()) return true;
    m.status = -1;
    m.demoAccount.clear();
    m.errCode = "parse json error";
    m.errMsg = "parse json error";
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson error!");
    return false;
}

// Converts a server message from UTF-8 to the ANSI text used in the result records; a failed
// conversion gives an empty message instead of partial text.
std::string FromUtf8(const std::string& utf8) {
    std::string out;
    if (!Utf8ToAnsi(utf8.data(), static_cast<int>(utf8.size()), &out)) out.clear();
    return out;
}

}  // namespace

// Expects the account in an "account" object. Status -2 means a code other than OK, and -3 means
// an OK reply without that object.
int CRealDemoLogic::ParseNewDemoJson1(const std::string& reply) {
    NewDemoResult& m = newDemoModel;
    Json::Value root;
    if (!NewDemoRoot(reply, root, m)) return m.status;
    const Json::Value& error = webjson::Member(root, "error");
    // The error is read before the code is checked, so the refusal below already carries the
    // server's code and message.
    m.errCode = webjson::Text(error, "webCode");
    m.errMsg = FromUtf8(webjson::Text(error, "message"));
    if (webjson::Text(root, "code") != "OK") {
        m.status = -2;
        m.demoAccount.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson code error!");
        return m.status;
    }
    const Json::Value& account = webjson::Member(root, "account");
    if (!account.isObject()) {
        m.status = -3;
        m.demoAccount.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson account is NOT an OBJ!");
        return m.status;
    }
    m.status = 0;
    m.demoAccount = webjson::Text(account, "customerNumber");
    m.password = webjson::Text(account, "password");
    return 0;
}

// Same account object as for company 1, but here the error is a plain string and not an object,
// and there is no separate error code.
int CRealDemoLogic::ParseNewDemoJson2(const std::string& reply) {
    NewDemoResult& m = newDemoModel;
    Json::Value root;
    if (!NewDemoRoot(reply, root, m)) return m.status;
    // Tests the type first, so a numeric or missing code is treated as a refusal and is not
    // compared with "OK".
    if (!webjson::IsString(root, "code")) {
        m.status = -2;
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson2 code error2!");
        return m.status;
    }
    if (webjson::String(root, "code") != "OK") {
        m.status = -2;
        m.demoAccount.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson2 code error!");
        return m.status;
    }
    if (webjson::IsString(root, "error")) m.errMsg = webjson::String(root, "error");
    m.errCode.clear();
    const Json::Value& account = webjson::Member(root, "account");
    if (!account.isObject()) {
        m.status = -3;
        m.demoAccount.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson2 account is NOT an OBJ!");
        return m.status;
    }
    m.status = 0;
    m.demoAccount = webjson::Text(account, "customerNumber");
    m.password = webjson::Text(account, "password");
    return 0;
}

// Expects the account in a "context" object, under KVZ3 or else under customerNumber. Status -2
// means a code other than OK, and -3 means the context or a usable number is missing.
int CRealDemoLogic::ParseNewDemoJson8(const std::string& reply) {
    NewDemoResult& m = newDemoModel;
    Json::Value root;
    if (!NewDemoRoot(reply, root, m)) return m.status;
    const Json::Value& error = webjson::Member(root, "error");
    m.errCode = webjson::Text(error, "webCode");
    m.errMsg = FromUtf8(webjson::Text(error, "message"));
    if (webjson::Text(root, "code") != "OK") {
        m.status = -2;
        m.demoAccount.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson code error!");
        return m.status;
    }
    const Json::Value& context = webjson::Member(root, "context");
    if (!context.isObject()) {
        m.status = -3;
        m.demoAccount.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson account is NOT an OBJ!");
        return m.status;
    }
    std::string account = webjson::String(context, "KVZ3");
    if (account.empty()) {
        const Json::Value& n = webjson::Member(context, "customerNumber");
        // The number may arrive as an integer, a floating value or a string. Integers are tried
        // first because they convert exactly; a floating value loses its fraction, so 123.7 gives
        // "123". The 9.2e18 bound keeps the cast within the long long range, beyond which the
        // result would be undefined.
        if (n.isInt64()) account = std::to_string(n.asInt64());
        else if (n.isUInt64()) account = std::to_string(n.asUInt64());
        else if (n.isDouble() && std::isfinite(n.asDouble()) && std::fabs(n.asDouble()) < 9.2e18)
            account = std::to_string(static_cast<long long>(n.asDouble()));
        else if (n.isString()) account = n.asString();
    }
    if (account.empty()) {
        m.status = -3;
        m.demoAccount.clear();
        return m.status;
    }
    m.status = 0;
    m.demoAccount = account;
    m.password = webjson::Text(context, "password");
    return 0;
}

// Success is judged by the content, not by a code field: no error entry, and a context holding
// both KVZ3 and password as strings. Here -3 covers a reported error or missing fields, and -2 a
// missing context object.
int CRealDemoLogic::ParseNewDemoJson16(const std::string& reply) {
    NewDemoResult& m = newDemoModel;
    Json::Value root;
    if (!NewDemoRoot(reply, root, m)) return m.status;
    const Json::Value& error = webjson::Member(root, "error");
    // An error given as a string or as an object means failure, while a null or absent error lets
    // parsing go on. The form also decides where the message is read: from "msg" for a string and
    // from "message" for an object.
    if (error.isString() || error.isObject()) {
        m.errCode = webjson::Text(root, "message");
        m.errMsg = FromUtf8(error.isString() ? webjson::Text(root, "msg") : webjson::Text(root, "message"));
        m.status = -3;
        m.demoAccount.clear();
        m.password.clear();
        return m.status;
    }
    const Json::Value& context = webjson::Member(root, "context");
    if (!context.isObject()) {
        m.status = -2;
        m.demoAccount.clear();
        WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson context error!");
        return m.status;
    }
    if (webjson::IsString(context, "KVZ3") && webjson::IsString(context, "password")) {
        m.status = 0;
        m.demoAccount = webjson::String(context, "KVZ3");
        m.password = webjson::String(context, "password");
        return 0;
    }
    m.status = -3;
    m.demoAccount.clear();
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::parsenewdemojson customerNumber error!");
    return m.status;
}

// ---------------------------------------------------------------- web login and account pages

CString CRealDemoLogic::GeneralLoginConfigCenterUrl(const CString& account, const CString& password, int isReal) {
    WriteLog(LOG_LEVEL_EVENT, u"[realdemo] logic::generanalloginconfigcenterurl account=%s,breal=%d", account, isReal);
    std::string plain = "userId=" + CStringToString(account) + "&password=" + CStringToString(password) +
                        "&lang=en_US&userType=" + (isReal ? "REAL" : "DEMO") + "&companyId=" + std::to_string(companyId) +
                        "&platTypeKey=wmrv&timeStamp=" + std::to_string(Now()) + "000";
    const CString keyFile = platform::PathJoin(GetAppDir(), u"public.pem");
    const std::string keyPath = CStringToUtf8(keyFile);
    bool ok = false;
    // The key path is passed only if public.pem exists in the program folder; otherwise a null
    // pointer is passed and the ok flag tells whether encryption still worked.
    const std::string cipher = RsaEncryptLong(plain, PathFileExistsW(keyFile.GetString()) ? keyPath.c_str() : nullptr, &ok);
    Wipe(plain);
    if (!ok || cipher.empty()) return CString();
    const CString base64 = Base64Encode(cipher);
    if (base64.GetLength() > kRealDemoLogicMaxBase64) return CString();
    CString url;
    url.Format(u"%s/loginApi?param=%s", CDomainUpdateMgr::GetInstance()->GetRedirectUrl(),
               Utf8StringToCString(UrlEncodeString(CStringToString(base64))));
    return url;
}

// The window, message and wParam are stored with the address so that the thread can send the reply
// to the right place. If no thread starts, no message is posted.
void CRealDemoLogic::StartWebLogin(const CString& url, HWND wnd, UINT message, WPARAM wParam) {
    webUrl = url;
    webWnd = wnd;
    webMsg = message;
    webWParam = wParam;
    if (!platform::StartWorkerThread([this] { WebLoginThread(this); }))
        WriteLog(LOG_LEVEL_WARNING, u"[realdemo] no worker thread for the web login");
}

int CRealDemoLogic::WebLoginThread(CRealDemoLogic* client) {
    if (!client) return 1;
    const std::string url = CStringToString(client->webUrl);
    std::string body;
    int length = 0;
    const int rc = HttpRequest(url.c_str(), url.c_str(), "", &body, &length, FALSE, TRUE);
    auto reply = std::make_unique<WebLoginReply>();
    reply->window = client->webWnd;
    reply->message = client->webMsg;
    reply->wParam = client->webWParam;
    // Only a completed request with a non-empty body passes real content on. The length is taken
    // from the body itself, not from the size reported by the request.
    if (rc == 0 && !body.empty()) {
        reply->status = 200;
        reply->length = static_cast<int>(body.size());
        reply->body = std::move(body);
    } else {
        // An empty but completed answer keeps status 200, while a failed request gets 0. In both
        // cases the body is two zero bytes with length 1, so the receiver still finds a terminated
        // buffer.
        reply->status = rc == 0 ? 200 : 0;
        reply->body.assign(2, '\0');
        reply->length = 1;
    }
    // The reply is posted on failure too, and its ownership moves with the message.
    platform::PostPayload(client->webWnd, client->webMsg, client->webWParam, std::move(reply));
    return 0;
}

// Builds the query part of an account page address, with the page type doubling as the AES key
// type. Types 2 and 8 send no prefix, type 1 sends it in clear and type 16 encrypts it; an unknown
// type gives an empty string. BuildNewDemoParam reuses type 2 and relies on its leading '?'.
CString CRealDemoLogic::BuildAccountPageQuery(int pageType, const std::string& login, const std::string& mobile,
                                              const std::string& uuid) const {
    const std::string prefix = Prefix();
    std::string q;
    switch (pageType) {
    case 1:
        q = "?&openFrom=wm_rv&mobilePrefix=" + prefix + "&mobileNo=" + Hex(mobile, 1) + "&uuid=" + Hex(uuid, 1) + "&login=" +
            Hex(login, 1);
        break;
    case 2: q = "?login=" + Hex(login, 2) + "&mobile=" + Hex(mobile, 2) + "&uuid=" + Hex(uuid, 2); break;
    case 8: q = "?login=" + Hex(login, 8) + "&mobileNo=" + Hex(mobile, 8) + "&uuid=" + Hex(uuid, 8); break;
    case 16:
        q = "?login=" + Hex(login, 16) + "&mobilePhonePrefix=" + Hex(prefix, 16) + "&mobilePhone=" + Hex(mobile, 16) +
            "&uuid=" + Hex(uuid, 16);
        break;
    default: break;
    }
    return Utf8StringToCString(q);
}

// ---------------------------------------------------------------- slot registration

void CRealDemoLogic::RegisterLoginByPhone(HWND wnd) {
    onLoginByPhone = PostingSlot<PhoneLoginResult>(WM_PHONE_LOGIN_RESULT);
    callbackContext = wnd;
}

// Connects the remaining query and demo account results to their messages in one step. The phone
// login slot is left as it was, but its results now go to this window too unless a later call
// changes the context.
void CRealDemoLogic::RegisterTradeWindow(HWND wnd) {
    onQueryRealByDemo = PostingSlot<AccountQueryResult>(WM_QUERY_REAL_BY_DEMO);
    onQueryDemoByReal = PostingSlot<DemoQueryResult>(WM_QUERY_DEMO_BY_REAL);
    onNewDemo = PostingSlot<NewDemoResult>(WM_NEW_DEMO_RESULT);
    onRealAccounts = PostingSlot<AccountQueryResult>(WM_REAL_ACCOUNTS);
    callbackContext = wnd;
}
