// The account centre's request building and reply reading, with the login API token and the
// portfolio documents.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "WebFixture.h"
#include "core/TextConvert.h"
#include "sim/web/WebCerts.h"
#include "sim/web/WebServer.h"
#include "web/LoginApi.h"
#include "web/PortfolioSync.h"
#include "web/RealDemoLogic.h"
#include "platform/WorkerThread.h"

namespace {

// Captures whatever a slot is handed.
template <class T>
struct Capture {
    // Keeps a copy of each result, because the object handed over belongs to the unique_ptr and
    // dies when the slot returns. The slot holds this object's address, so a Capture must outlive
    // its registration.
    std::vector<T> got;
    CRealDemoLogic::Slot<T> Slot() {
        return [this](HWND, std::unique_ptr<T> r) {
            got.push_back(*r);
            return 0;
        };
    }
};

// Both arguments go in as raw JSON text, so each must be a complete value: PhoneReply("{}", "{}")
// gives an outer SUCCESS, an inner OK and two empty objects. With both codes good, the outcome
// depends on the members alone.
std::string PhoneReply(const std::string& inner, const std::string& context) {
    return R"({"code":"SUCCESS","result":{"code":"OK","result":)" + inner + R"(,"context":)" + context + "}}";
}

}  // namespace

class AccountCentreTest : public WebFixture {
protected:
    // The logic object is a singleton that outlives each test, so accounts and models left by an
    // earlier test would count in this one. bindResult and newDemoModel are not reset here; the
    // tests that read them do it for every row.
    void SetUp() override {
        WebFixture::SetUp();
        logic = CRealDemoLogic::GetInstance();
        logic->companyId = 1;
        logic->primaryReal.clear();
        logic->primaryDemo.clear();
        logic->realList.clear();
        logic->demoList.clear();
        logic->phoneModel = PhoneLoginResult();
        logic->realAccountsModel = AccountQueryResult();
        logic->onLoginByPhone = phone.Slot();
        logic->onRealAccounts = real.Slot();
    }
    // The slots point into phone and real, which die with the fixture while the singleton lives
    // on. They are emptied first, so that no later result is delivered into freed memory.
    void TearDown() override {
        logic->onLoginByPhone = nullptr;
        logic->onRealAccounts = nullptr;
        WebFixture::TearDown();
    }
    CRealDemoLogic* logic = nullptr;
    Capture<PhoneLoginResult> phone;
    Capture<AccountQueryResult> real;
};

TEST_F(AccountCentreTest, AccountKindByLengthPrefixAndCompany) {
    // The same text changes kind with the company: 86123456 gives 0 for company 1 but 1 for
    // companies 2 and 16, where 84123456 gives 0. Length counts too: for company 1 the seven
    // characters of 8612345 already give 1, and for company 16 so do the ten of 8412345678.
    struct Case {
        const char16_t* text;
        int company;
        int demo;
    } cases[] = {
        {u"86123456", 1, 0}, {u"861234567", 1, 0}, {u"86123456", 16, 1}, {u"84123456", 16, 0},
        {u"8412345678", 16, 1}, {u"8612345", 1, 1}, {u"12345678", 1, 1}, {u"86123456", 2, 1},
    };
    for (const Case& c : cases) {
        logic->companyId = c.company;
        EXPECT_EQ(logic->IsDemoAccount(c.text), c.demo) << CStringToUtf8(c.text) << " company " << c.company;
    }
}

TEST_F(AccountCentreTest, ErrorTexts) {
    // The expected strings are English, so the language is fixed before any text is asked for.
    CTextRes::GetInstance()->SetLangType(2);
    // The code is appended in brackets exactly as received, with the characters around RA0003, and
    // the message "m" is dropped. For code "0" the message stands alone, and resource text 9530
    // takes its place when it is empty.
    EXPECT_EQ(logic->GetBindErrorText("XRA0003Y", "m"), CString(u"Real account has bind(XRA0003Y)"));
    EXPECT_EQ(logic->GetBindErrorText("RA0001", ""), CString(u"Incorrect password!(RA0001)"));
    EXPECT_EQ(logic->GetBindErrorText("0", "plain message"), CString(u"plain message"));
    EXPECT_EQ(logic->GetBindErrorText("0", ""), CTextRes::GetInstance()->LoadStringW(9530));
    // This one code ignores the message and becomes text 9530 with (-1001). Any other unknown
    // code, such as E9, follows the message after a space.
    EXPECT_EQ(logic->GetLoginErrorText("NOT JSON FORMAT DATA", "ignored"),
              CTextRes::GetInstance()->LoadStringW(9530) + u"(-1001)");
    EXPECT_EQ(logic->GetLoginErrorText("E9", "msg"), CString(u"msg E9"));
}

TEST_F(AccountCentreTest, SummaryCodes) {
    // r and d are the sizes of the two primary lists. One and several demo accounts have codes of
    // their own: with one primary real account and no primary demo, a demoList of 0, 1 or 2
    // entries gives 0x100A, 0x100B or 0x1011.
    struct Case {
        int r, d, realList, demoList;
        int code;
    } cases[] = {
        {1, 1, 0, 2, 0x1012}, {1, 1, 0, 1, 0x100C}, {1, 0, 0, 0, 0x100A}, {1, 0, 0, 2, 0x1011}, {1, 0, 0, 1, 0x100B},
        {0, 1, 1, 2, 0x1010}, {0, 1, 1, 0, 0x1009}, {0, 1, 0, 2, 0x100F}, {0, 1, 0, 0, 0x1008}, {0, 0, 1, 2, 0x100E},
        {0, 0, 1, 1, 0x1007}, {0, 0, 1, 0, 0x1006}, {0, 0, 0, 2, 0x100D}, {0, 0, 0, 1, 0x1005}, {0, 0, 0, 0, 0x1004},
    };
    for (const Case& c : cases) {
        // The accounts are default-constructed, so the sizes of the four lists are the only thing
        // that differs between rows.
        logic->primaryReal.assign(static_cast<std::size_t>(c.r), CustomerAccount());
        logic->primaryDemo.assign(static_cast<std::size_t>(c.d), CustomerAccount());
        logic->realList.assign(static_cast<std::size_t>(c.realList), CustomerAccount());
        logic->demoList.assign(static_cast<std::size_t>(c.demoList), CustomerAccount());
        EXPECT_EQ(logic->GetAccountsCode(), c.code) << c.r << c.d << c.realList << c.demoList;
    }
}

TEST_F(AccountCentreTest, MobileLoginStatuses) {
    // The codes follow from the lists the reply fills. In the second row demo number 900 is the
    // one primary demo account and the context adds two more, which is the 0, 1, 0, 2 case of
    // SummaryCodes and gives 0x100F; the account stays empty because the password did not match.
    // The third row, with a match, reports 900. The return value tells failures apart: -1 for
    // unreadable text, 1 for the outer code, 2 for the inner one, while status 0x800 and code
    // 0x1004 are common to them.
    struct Case {
        std::string reply;
        int ret, status, envReal, code;
        const char* account;
    } cases[] = {
        {PhoneReply(R"({"customerNumber":"86000001","matchPassword":true,"uuid":"u1","mobilePhone":"138"})", "{}"), 0, 0x10, 1,
         0x100A, "86000001"},
        {PhoneReply(R"({"demoCustomerNumber":"900","matchPassword":false})",
                    R"({"demoCustomerList":[{"customerNumber":"901"},{"customerNumber":"902"}]})"),
         0, 0x200, 0, 0x100F, ""},
        {PhoneReply(R"({"demoCustomerNumber":"900","matchPassword":true})", "{}"), 0, 0x1002, 0, 0x1008, "900"},
        {PhoneReply("{}", "{}"), 0, 0x800, 0, 0x1004, ""},
        {"<html>", -1, 0x800, 0, 0x1004, ""},
        {R"({"code":"FAIL","error":"x"})", 1, 0x800, 0, 0x1004, ""},
        {R"({"code":"SUCCESS","result":{"code":"FAIL","error":{"code":"E1","message":"m"}}})", 2, 0x800, 0, 0x1004, ""},
        // Members of unexpected types are absent, not fatal.
        {PhoneReply(R"({"customerNumber":{"a":1},"matchPassword":"yes","companyId":[1]})", R"({"realCustomerList":7})"), 0,
         0x800, 0, 0x1004, ""},
    };
    for (const Case& c : cases) {
        // Accounts and model fields of the row before would otherwise enter this row's status and
        // code.
        logic->phoneModel = PhoneLoginResult();
        logic->primaryReal.clear();
        logic->primaryDemo.clear();
        logic->realList.clear();
        logic->demoList.clear();
        const int ret = logic->ParsePhoneAccountJson(c.reply);
        EXPECT_EQ(ret, c.ret) << c.reply;
        // Takes the parser's return value and hands the result to the slot before it returns, so
        // no message pumping is needed. Results pile up in phone.got over the rows, which is why
        // the last one is read.
        logic->OnLoginByPhone(ret);
        ASSERT_FALSE(phone.got.empty());
        const PhoneLoginResult& r = phone.got.back();
        EXPECT_EQ(r.status, c.status) << c.reply;
        EXPECT_EQ(r.envReal, c.envReal) << c.reply;
        EXPECT_EQ(r.accountsCode, c.code) << c.reply;
        EXPECT_EQ(r.account, c.account) << c.reply;
        EXPECT_EQ(r.ret, c.ret) << c.reply;
    }
}

TEST_F(AccountCentreTest, ResultCodeErrorClearsListsAndErrorObjectKeepsThem) {
    // The list starts with two entries, so finding it empty shows that the failed inner code
    // cleared it.
    logic->realList.assign(2, CustomerAccount());
    EXPECT_EQ(logic->ParsePhoneAccountJson(R"({"code":"SUCCESS","result":{"code":"FAIL"}})"), 2);
    EXPECT_TRUE(logic->realList.empty());
    const std::string withError =
        R"({"code":"SUCCESS","result":{"code":"OK","result":{"customerNumber":"8601"},"error":{"code":"W1","message":"warn"}}})";
    // Emptied so that the size checked below counts only the account from the next reply. An error
    // object beside an OK code gives 5, yet the customer number is still taken and the error's
    // code is kept in errCode.
    logic->primaryReal.clear();
    EXPECT_EQ(logic->ParsePhoneAccountJson(withError), 5);
    EXPECT_EQ(logic->primaryReal.size(), 1u);
    EXPECT_EQ(logic->errCode, "W1");
}

TEST_F(AccountCentreTest, RealAccountsListTheLastNumber) {
    logic->queryPhone = u"13800000000";
    logic->ParsePhoneAccountJson(PhoneReply(
        "{}", R"({"realCustomerList":[{"customerNumber":"1"},{"customerNumber":"2"},{"customerNumber":"3"}]})"));
    // The first argument is the parse outcome, the second comes back as flag. Of the numbers 1, 2
    // and 3 the result carries all three in accounts and the last one as account.
    logic->OnRealAccounts(0, 1);
    ASSERT_EQ(real.got.size(), 1u);
    EXPECT_EQ(real.got[0].status, 1);
    EXPECT_EQ(real.got[0].accounts.size(), 3u);
    EXPECT_EQ(real.got[0].account, "3");
    EXPECT_EQ(real.got[0].flag, 1);
    EXPECT_EQ(real.got[0].phone, "13800000000");
}

TEST_F(AccountCentreTest, ShortMobileNumberStartsNoQuery) {
    // Eight digits are too few to ask the server, but the number is stored in loginPhoneA before
    // the call returns.
    logic->StartPhoneLoginQuery(u"12345678", u"pw", nullptr);
    EXPECT_EQ(logic->loginPhoneA, "12345678");
    // Gives a worker, had one been started, up to two seconds to end before the capture is looked
    // at.
    platform::WaitForWorkerThreads(2000);
    EXPECT_TRUE(phone.got.empty());
}

TEST_F(AccountCentreTest, BindReplies) {
    // Here customerNumber counts only as a positive JSON number: the string "86000001" and the
    // number -4 both leave the account empty while the call still returns 0. When both numbers are
    // present the demo one wins, so 1 and 2 give account "2" with isReal false. Failures run from
    // the outside in: -1 for an empty reply, -3 for the outer code, -2 for a result that is no
    // object, -5 for ok being false. An error object with empty code and message does not turn ok
    // into a failure.
    struct Case {
        const char* reply;
        int ret;
        const char* account;
        bool isReal;
    } cases[] = {
        {R"({"code":"SUCCESS","result":{"ok":true,"result":{"customerNumber":86000001,"uuid":"u"}}})", 0, "86000001", true},
        {R"({"code":"SUCCESS","result":{"ok":true,"result":{"customerNumber":"86000001"}}})", 0, "", false},
        {R"({"code":"SUCCESS","result":{"ok":true,"result":{"customerNumber":1,"demoCustomerNumber":2}}})", 0, "2", false},
        {R"({"code":"SUCCESS","result":{"ok":false,"error":{"code":"RA0002","message":"none"}}})", -5, "", false},
        {R"({"code":"SUCCESS","result":{"ok":true,"error":{"code":"","message":""}}})", 0, "", false},
        {R"({"code":"SUCCESS","result":{"ok":true,"result":{"customerNumber":-4}}})", 0, "", false},
        {R"({"code":"SUCCESS","result":"x"})", -2, "", false},
        {R"({"code":"FAIL"})", -3, "", false},
        {"", -1, "", false},
    };
    for (const Case& c : cases) {
        // The parser writes into this member, so without a fresh one a failing row would show the
        // account of the row before.
        logic->bindResult = BindResult();
        EXPECT_EQ(logic->ParseBindReply(c.reply), c.ret) << c.reply;
        EXPECT_EQ(logic->bindResult.account, c.account) << c.reply;
        EXPECT_EQ(logic->bindResult.isReal, c.isReal) << c.reply;
    }
}

TEST_F(AccountCentreTest, NewDemoReplies) {
    // The company decides where the account is looked for: in "account" for 1 and 2, in "context"
    // for 8 and 16. Company 8 takes a number as well as text and cuts the fraction, so 12.75
    // becomes "12", and it also accepts KVZ3. Company 16 needs no code, but its KVZ3 must be text:
    // "161" is taken, the number 161 gives -3.
    struct Case {
        int company;
        const char* reply;
        int status;
        const char* account;
    } cases[] = {
        {1, R"({"code":"OK","account":{"customerNumber":"9001","password":"p"}})", 0, "9001"},
        {1, R"({"code":"NO","error":{"webCode":"W","message":"m"}})", -2, ""},
        {1, R"({"code":"OK","account":"x"})", -3, ""},
        {1, "garbage", -1, ""},
        {2, R"({"code":"OK","error":"e","account":{"customerNumber":"77"}})", 0, "77"},
        {2, R"({"code":1})", -2, ""},
        {8, R"({"code":"OK","context":{"customerNumber":123456,"password":"p"}})", 0, "123456"},
        {8, R"({"code":"OK","context":{"customerNumber":12.75}})", 0, "12"},
        {8, R"({"code":"OK","context":{"KVZ3":"555"}})", 0, "555"},
        {8, R"({"code":"OK","context":{}})", -3, ""},
        {16, R"({"context":{"KVZ3":"161","password":"p"}})", 0, "161"},
        {16, R"({"error":"bad","message":"E","msg":"m"})", -3, ""},
        {16, R"({"context":{"KVZ3":161,"password":"p"}})", -3, ""},
        {16, R"({"nothing":1})", -2, ""},
    };
    for (const Case& c : cases) {
        // A fresh model keeps an earlier row's account and status out of the rows that fail.
        logic->newDemoModel = NewDemoResult();
        logic->ParseNewDemoReply(c.company, c.reply);
        EXPECT_EQ(logic->newDemoModel.status, c.status) << c.company << " " << c.reply;
        EXPECT_EQ(logic->newDemoModel.demoAccount, c.account) << c.company << " " << c.reply;
    }
}

TEST_F(AccountCentreTest, NewDemoParameterOfCompanyTwoHasNoQuestionMark) {
    CConfig::GetInstance()->LoadPhonePrefix();
    const std::string p = logic->BuildNewDemoParam("uuid", 2, "login", "86138");
    // rfind with position 0 matches only at the very start, so a question mark before login= would
    // fail here. Company 5 has no parameter form and gets an empty string.
    EXPECT_EQ(p.rfind("login=", 0), 0u) << p;
    EXPECT_EQ(logic->BuildNewDemoParam("uuid", 5, "l", "m"), "");
}

TEST_F(AccountCentreTest, CenterParameterChunksAndRoundTrip) {
    sim::WebCerts certs;
    ASSERT_TRUE(certs.Generate());
    // The encryptor is given the name without its extension: "centre" finds centre.pem.
    Write("centre.pem", certs.paramPublicPem);
    // Each block takes up to 117 plain bytes and yields 128, the 11 bytes between them being PKCS
    // #1 v1.5 padding. So 117 bytes fit one block and 118 need two. 2691 is 23 times 117 and is
    // the longest text accepted; one byte more gives an empty result rather than a 24th block.
    struct Case {
        std::size_t length;
        std::size_t cipherBytes;
    } cases[] = {{1, 128}, {117, 128}, {118, 256}, {2691, 23 * 128}, {2692, 0}};
    for (const Case& c : cases) {
        std::string plain(c.length, 'x');
        // The alphabet repeats every 26 characters and 117 leaves a remainder of 13, so
        // neighbouring blocks begin with a and n, and exchanging them would show in the
        // comparison.
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>('a' + i % 26);
        const std::string encoded = CRealDemoLogic::EncryptCenterParam(plain, "centre");
        // Decoding runs against the order of encoding: the URL escapes go first, because they
        // cover characters such as + and = that Base64 needs back.
        const std::string cipher = sim::Base64Decode(sim::UrlDecode(encoded));
        EXPECT_EQ(cipher.size(), c.cipherBytes) << c.length;
        if (c.cipherBytes == 0) continue;
        std::string back;
        ASSERT_TRUE(sim::RsaDecryptBlocks(certs.paramPrivatePem, cipher, back)) << c.length;
        EXPECT_EQ(back, plain);
    }
    EXPECT_EQ(CRealDemoLogic::EncryptCenterParam("x", "missing"), "");  // no key file: nothing to send
    // A key name with path parts gives an empty result as well.
    EXPECT_EQ(CRealDemoLogic::EncryptCenterParam("x", "../../etc/key"), "");
}

TEST_F(AccountCentreTest, UnencryptableParameterFailsBeforeAnyTraffic) {
    SetIni("config/zpclt.ini", u"PhoneAccount", u"CenterUrl", "https://127.0.0.1:1");
    // The test writes no key for this login name, so the parameter cannot be encrypted and
    // PostCenter ends with -10.
    SetIni("config/zpclt.ini", u"PhoneAccount", u"LoginName", "nokey");
    std::string reply;
    int length = 0;
    EXPECT_EQ(logic->PostCenter(u"mobileNo=1", &reply, &length), -10);
}

TEST(LoginApiTest, ReplyKeepsMembersOfOtherTypesAndValidityHasOneSecondMargin) {
    CLoginApi* api = CLoginApi::GetInstance();
    ASSERT_TRUE(api->ParseReply(R"({"code":"success","sid":"s1","expireTime":100000,"systemTime":50000})"));
    EXPECT_TRUE(api->Token().held);
    EXPECT_EQ(api->Token().sid, "s1");
    // A sid that is a number and an expireTime that is text are passed over one by one, and the
    // values of the first reply stay. The parse still succeeds, since only the code decides that.
    ASSERT_TRUE(api->ParseReply(R"({"code":"success","sid":7,"expireTime":"999999","systemTime":50000})"));
    EXPECT_EQ(api->Token().sid, "s1");
    EXPECT_EQ(api->Token().expireTime, 100000);
    const auto now = std::chrono::steady_clock::now();
    // The lifetime is the difference of the two server times, 100000 - 50000 = 50000 ms, counted
    // from the receipt on the steady clock, so the local time of day plays no part. Receipt 48000
    // ms ago leaves 2000 ms and is valid; 49000 ms ago leaves 1000 ms, which is inside the margin.
    api->SetReceiptTime(now - std::chrono::milliseconds(100000 - 50000 - 2000));  // 2 s before expiry
    EXPECT_TRUE(api->IsValid());
    api->SetReceiptTime(now - std::chrono::milliseconds(100000 - 50000 - 1000));  // 1 s before
    EXPECT_FALSE(api->IsValid());
    // A refusal also drops the token held so far.
    EXPECT_FALSE(api->ParseReply(R"({"code":"fail","sid":"s2"})"));
    EXPECT_FALSE(api->Token().held);
    EXPECT_FALSE(api->ParseReply("nonsense"));
}

TEST(PortfolioTest, RepliesKeepItemsOfTheOwnCompany) {
    PortfolioList list;
    ASSERT_TRUE(CPortfolioSync::ParseDefaultReply(
        R"({"code":"success","data":[{"proId":1,"companyId":3,"zoneId":2,"precise":2,"ushPips":10},{"proId":2,"companyId":4},{"proId":"x","companyId":2}]})",
        2, list));
    // The kept items fit a bit test on companyId: with own company 2, 3 & 2 and 2 & 2 are not
    // zero, while 4 & 2 is. A proId of the wrong type does not drop its item; it reads as 0.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].proId, 1);
    EXPECT_EQ(list[0].zoneId, 2);
    EXPECT_EQ(list[1].proId, 0);  // not an integer
    // The one entry stands for a list already in use. None of the three failed parses below may
    // touch it, so a caller keeps its products after a bad reply.
    PortfolioList keep = {{9, 1, 0, 0, 0}};
    EXPECT_FALSE(CPortfolioSync::ParseDefaultReply(R"({"code":"fail","data":[{"proId":1,"companyId":1}]})", 1, keep));
    EXPECT_FALSE(CPortfolioSync::ParseUserReply("{", 1, keep));
    EXPECT_FALSE(CPortfolioSync::ParseUserReply(R"({"code":"success","data":{"productlist":7}})", 1, keep));
    EXPECT_EQ(keep.size(), 1u);
    // A new user's empty list is an answer: the list becomes empty (the company's list then
    // starts the user's watch-list).
    PortfolioList none = {{9, 1, 0, 0, 0}};
    EXPECT_TRUE(CPortfolioSync::ParseUserReply(R"({"code":"success","data":{"productlist":[]}})", 1, none));
    EXPECT_TRUE(none.empty());
    none = {{9, 1, 0, 0, 0}};
    EXPECT_TRUE(CPortfolioSync::ParseDefaultReply(R"({"code":"success","data":[]})", 1, none));
    EXPECT_TRUE(none.empty());
    // The list still holds the two items read at the start, so a size of 1 shows that a good reply
    // replaces the content and does not append.
    ASSERT_TRUE(CPortfolioSync::ParseUserReply(R"({"code":"success","data":{"productlist":[{"proId":5,"companyId":1}]}})", 1, list));
    EXPECT_EQ(list.size(), 1u);
    EXPECT_TRUE(CPortfolioSync::ParseUploadReply(R"({"code":"success"})"));
    EXPECT_FALSE(CPortfolioSync::ParseUploadReply(R"({"code":"fail"})"));
}

// Only a reply that cannot be read is told to the user: a new user's empty watch list (what the
// demo broker answers at the first login) and a refusal change nothing without a word.
TEST(PortfolioTest, OnlyAnUnreadableReplyIsToldToTheUser) {
    // The user flag selects the shape expected of data: an array for the company's default list,
    // an object with a productlist array for a user's list. The same reply with an empty array as
    // data is therefore readable in the second row and unreadable in the last. A refusal needs no
    // data to count as readable.
    struct Case {
        const char* body;
        bool user;
        bool unreadable;
    } cases[] = {
        {R"({"code":"success","data":{"productlist":[]}})", true, false},
        {R"({"code":"success","data":[]})", false, false},
        {R"({"code":"fail","msg":"sid"})", true, false},
        {R"({"code":"success","data":{"productlist":[{"proId":5,"companyId":1}]}})", true, false},
        {"{", true, true},
        {"", false, true},
        {R"(["code"])", false, true},
        {R"({"code":"success","data":"x"})", false, true},
        {R"({"code":"success","data":{"productlist":7}})", true, true},
        {R"({"code":"success","data":[]})", true, true},
    };
    for (const Case& c : cases) EXPECT_EQ(CPortfolioSync::IsUnreadableReply(c.body, c.user), c.unreadable) << c.body;
}

TEST(PortfolioTest, UploadDocumentListsEachProductOnce) {
    // Product 7 is asked for twice and listed once, at its first place. Product 8 gets default
    // facts with neither flag set, so its entry has only the two ids. The facts hold no oilName in
    // this test; the document fills it with the English name.
    const std::string doc = CPortfolioSync::BuildUploadDocument({7, 8, 7}, 2, [](std::int32_t id) {
        PortfolioProductFacts f;
        if (id == 7) {
            f.tradeKnown = f.inDictionary = true;
            f.bigName = "黃金";
            f.enName = "Gold";
            f.gbName = "黄金";
            f.zoneId = 1;
            f.precise = 2;
            f.ushPips = 10;
        }
        return f;
    });
    EXPECT_EQ(doc,
              R"({"productlist":[{"proId":7,"companyId":2,"bigName":"黃金","enName":"Gold","oilName":"Gold","gbName":"黄金","zoneId":1,"precise":2,"ushPips":10},{"proId":8,"companyId":2}]})");
}
