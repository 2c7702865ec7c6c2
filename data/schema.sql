-- Kelvo membership desk: tables of the delivered database (SQLite dialect, run once on a
-- fresh encrypted file by `kelvo-admin initdb`).
--
-- Storage conventions the Jet layer relies on:
--   text       TEXT COLLATE NOCASE (Jet compares text without regard to case)
--   date/time  TEXT 'yyyy-MM-dd HH:mm:ss' (text order is time order)
--   yes/no     YESNO holding 0/1 (the engine reads the type name and gives "True"/"False")
--   integer    INTEGER, number REAL, autonumber INTEGER PRIMARY KEY AUTOINCREMENT
-- Widths given to text columns are enforced as Jet enforces a field size.
-- A block "-- file only {" ... "-- }" is SQLite's own; "-- server only {" ... "-- }" holds
-- its PostgreSQL twin as comment lines, which the server's conversion (PgSchema) runs.

-- ---- members and their movements --------------------------------------------

CREATE TABLE T_MemberInfo (
    ID            INTEGER PRIMARY KEY AUTOINCREMENT,
    InnerCode     TEXT COLLATE NOCASE CHECK (length(InnerCode) <= 40),
    CodeID        TEXT COLLATE NOCASE NOT NULL CHECK (length(CodeID) <= 20),
    memberName    TEXT COLLATE NOCASE CHECK (length(memberName) <= 20),
    Spell         TEXT COLLATE NOCASE CHECK (length(Spell) <= 20),
    memberKind    INTEGER,
    CardLevel     TEXT COLLATE NOCASE CHECK (length(CardLevel) <= 4),
    PassWord      TEXT COLLATE NOCASE CHECK (length(PassWord) <= 128),
    CheapMode     TEXT COLLATE NOCASE CHECK (length(CheapMode) <= 4),
    memberScore   REAL DEFAULT 0,
    CurState      INTEGER,
    CurMoney      REAL DEFAULT 0,
    HisSumMoney   REAL DEFAULT 0,
    CardVailFlag  YESNO DEFAULT 0,
    CardVailDate  TEXT,
    CardIfUpGrade YESNO DEFAULT 0,
    sex           TEXT COLLATE NOCASE CHECK (length(sex) <= 2),
    birthday      TEXT,
    Mobile        TEXT COLLATE NOCASE CHECK (length(Mobile) <= 20),
    Tel           TEXT COLLATE NOCASE CHECK (length(Tel) <= 20),
    EMail         TEXT COLLATE NOCASE CHECK (length(EMail) <= 40),
    IDCard        TEXT COLLATE NOCASE CHECK (length(IDCard) <= 18),
    Addr          TEXT COLLATE NOCASE CHECK (length(Addr) <= 50),
    MemberPhoto   TEXT COLLATE NOCASE CHECK (length(MemberPhoto) <= 100),
    IntroCodeID   TEXT COLLATE NOCASE CHECK (length(IntroCodeID) <= 20),
    AddDate       TEXT,
    RegDate       TEXT,
    Remark        TEXT COLLATE NOCASE CHECK (length(Remark) <= 100),
    UserMan       TEXT COLLATE NOCASE CHECK (length(UserMan) <= 6),
    RemarkInfo    TEXT COLLATE NOCASE CHECK (length(RemarkInfo) <= 100),
    SumScore      INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_MemberInfo_CodeID ON T_MemberInfo (CodeID);
CREATE INDEX IX_MemberInfo_Mobile ON T_MemberInfo (Mobile);
CREATE INDEX IX_MemberInfo_memberName ON T_MemberInfo (memberName);
CREATE INDEX IX_MemberInfo_Spell ON T_MemberInfo (Spell);
CREATE INDEX IX_MemberInfo_IDCard ON T_MemberInfo (IDCard);
CREATE INDEX IX_MemberInfo_CardLevel ON T_MemberInfo (CardLevel);
CREATE INDEX IX_MemberInfo_AddDate ON T_MemberInfo (AddDate);
CREATE INDEX IX_MemberInfo_HisSumMoney ON T_MemberInfo (HisSumMoney);
-- The ranking's count and cumulative sum of the members it finds, from this index alone.
CREATE INDEX IX_MemberInfo_CodeID_Sums ON T_MemberInfo (CodeID, memberKind, HisSumMoney);
-- The birthday reminders look members up by date ranges of their birthday.
CREATE INDEX IX_MemberInfo_birthday ON T_MemberInfo (birthday);

-- The members' search key: the five texts a member search looks in (card, mobile, name,
-- ID card, spell), lower-cased, one a line, kept by triggers for every writer. A search
-- reads this narrow table instead of five indexes of T_MemberInfo; on a server a trigram
-- index finds the rows of a fragment of three characters or more, an index of the key's
-- characters and pairs of them those of a shorter one.
CREATE TABLE T_MemberSearch (
    ID        INTEGER PRIMARY KEY,
    SearchKey TEXT COLLATE NOCASE
);
-- file only {
CREATE TRIGGER TR_MemberInfo_Search_Insert AFTER INSERT ON T_MemberInfo BEGIN
    INSERT OR REPLACE INTO T_MemberSearch (ID, SearchKey) VALUES (new.ID, lower(ifnull(new.CodeID, '') || char(10)
        || ifnull(new.Mobile, '') || char(10) || ifnull(new.memberName, '') || char(10) || ifnull(new.IDCard, '')
        || char(10) || ifnull(new.Spell, '')));
END;
CREATE TRIGGER TR_MemberInfo_Search_Update AFTER UPDATE OF ID, CodeID, Mobile, memberName, IDCard, Spell ON T_MemberInfo BEGIN
    DELETE FROM T_MemberSearch WHERE ID = old.ID;
    INSERT OR REPLACE INTO T_MemberSearch (ID, SearchKey) VALUES (new.ID, lower(ifnull(new.CodeID, '') || char(10)
        || ifnull(new.Mobile, '') || char(10) || ifnull(new.memberName, '') || char(10) || ifnull(new.IDCard, '')
        || char(10) || ifnull(new.Spell, '')));
END;
CREATE TRIGGER TR_MemberInfo_Search_Delete AFTER DELETE ON T_MemberInfo BEGIN
    DELETE FROM T_MemberSearch WHERE ID = old.ID;
END;
-- The member list sorted by balance reads this index, not the whole wide table.
CREATE INDEX IX_MemberInfo_Balance ON T_MemberInfo ((CASE WHEN (CurMoney IS NULL) THEN 0 ELSE CurMoney END));
-- }
-- server only {
--   CREATE FUNCTION kelvo_member_search() RETURNS trigger LANGUAGE plpgsql AS $$
--   BEGIN
--       IF TG_OP <> 'INSERT' THEN DELETE FROM t_membersearch WHERE id = OLD.id; END IF;
--       IF TG_OP <> 'DELETE' THEN
--           INSERT INTO t_membersearch (id, searchkey) VALUES (NEW.id, lower(concat_ws(chr(10), coalesce(NEW.codeid, ''),
--               coalesce(NEW.mobile, ''), coalesce(NEW.membername, ''), coalesce(NEW.idcard, ''), coalesce(NEW.spell, ''))));
--       END IF;
--       RETURN NULL;
--   END $$;
--   CREATE TRIGGER tr_memberinfo_search AFTER INSERT OR DELETE OR UPDATE OF id, codeid, mobile, membername, idcard, spell
--       ON t_memberinfo FOR EACH ROW EXECUTE FUNCTION kelvo_member_search();
--   ALTER TABLE t_membersearch ALTER COLUMN searchkey TYPE text;
--   CREATE INDEX ix_membersearch_trgm ON t_membersearch USING gin (searchkey gin_trgm_ops);
--   CREATE INDEX ix_membersearch_grams ON t_membersearch USING gin (jet_text_grams(searchkey));
-- }

CREATE TABLE T_MemberCostInfo (
    CostID      TEXT COLLATE NOCASE,
    CardID      TEXT COLLATE NOCASE,
    CostMoney   REAL,
    CostScore   REAL,
    CostDate    TEXT,
    CostMemo    TEXT COLLATE NOCASE,
    IfMoney     INTEGER,
    XJJN        REAL,
    IfExitGoods INTEGER,
    UserMan     TEXT COLLATE NOCASE,
    SumMoney    REAL,
    ExitCostID  TEXT COLLATE NOCASE,  -- on a return: the CostID of the sale it came from
    OpKey       TEXT COLLATE NOCASE   -- the counter's key of the operation that stored it
);
CREATE INDEX IX_MemberCostInfo_CardID_CostDate ON T_MemberCostInfo (CardID, CostDate);
-- A card's history totals (count, money, points) read from this index alone.
CREATE INDEX IX_MemberCostInfo_CardID_Sums ON T_MemberCostInfo (CardID, CostDate, CostMoney, CostScore);
-- A period's consumptions, and the cards that made them without reading their rows.
CREATE INDEX IX_MemberCostInfo_CostDate_CardID ON T_MemberCostInfo (CostDate, CardID);
CREATE INDEX IX_MemberCostInfo_CostID ON T_MemberCostInfo (CostID);
CREATE INDEX IX_MemberCostInfo_UserMan ON T_MemberCostInfo (UserMan);
CREATE INDEX IX_MemberCostInfo_ExitCostID ON T_MemberCostInfo (ExitCostID);
CREATE UNIQUE INDEX IX_MemberCostInfo_OpKey ON T_MemberCostInfo (OpKey) WHERE OpKey IS NOT NULL;

CREATE TABLE T_GoodsCostDetailInfo (
    CostID         TEXT COLLATE NOCASE,
    CardID         TEXT COLLATE NOCASE,
    GoodsId        TEXT COLLATE NOCASE,
    GoodsPrice     REAL,
    GoodsDisc      REAL,
    GoodsCount     REAL,
    GoodsDiscPrice REAL,
    SumPrice       REAL,
    CostDate       TEXT,
    UserMan        TEXT COLLATE NOCASE
);
CREATE INDEX IX_GoodsCostDetail_CostID ON T_GoodsCostDetailInfo (CostID);
CREATE INDEX IX_GoodsCostDetail_CardID ON T_GoodsCostDetailInfo (CardID);
CREATE INDEX IX_GoodsCostDetail_GoodsId ON T_GoodsCostDetailInfo (GoodsId);
CREATE INDEX IX_GoodsCostDetail_CostDate ON T_GoodsCostDetailInfo (CostDate);

CREATE TABLE T_CardPutMoney (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    CardID     TEXT COLLATE NOCASE,
    PayMoney   REAL,
    PutMoney   REAL,
    CurScore   REAL,
    CheapMoney REAL,
    PayDate    TEXT,
    UserMan    TEXT COLLATE NOCASE,
    OpKey      TEXT COLLATE NOCASE
);
CREATE INDEX IX_CardPutMoney_CardID_PayDate ON T_CardPutMoney (CardID, PayDate);
CREATE INDEX IX_CardPutMoney_PayDate ON T_CardPutMoney (PayDate);
-- A period's recharge totals (count, paid, discounted, by operator and card) from this index alone.
CREATE INDEX IX_CardPutMoney_PayDate_Sums ON T_CardPutMoney (PayDate, CardID, UserMan, PayMoney, CheapMoney);
CREATE UNIQUE INDEX IX_CardPutMoney_OpKey ON T_CardPutMoney (OpKey) WHERE OpKey IS NOT NULL;

CREATE TABLE T_ScoreExGoods (
    CardID  TEXT COLLATE NOCASE,
    GoodsID TEXT COLLATE NOCASE,
    ExCount REAL,
    Score   REAL,
    ExDate  TEXT,
    UserMan TEXT COLLATE NOCASE,
    OpKey   TEXT COLLATE NOCASE
);
CREATE INDEX IX_ScoreExGoods_CardID ON T_ScoreExGoods (CardID);
CREATE INDEX IX_ScoreExGoods_ExDate ON T_ScoreExGoods (ExDate);
CREATE INDEX IX_ScoreExGoods_OpKey ON T_ScoreExGoods (OpKey) WHERE OpKey IS NOT NULL;

-- ---- report summaries, kept by triggers in the transaction of every write ----------
-- The takings of a day per card kind of the member (as the member is now), payment path
-- (IfMoney) and whether the member is the no-card customer "0000": the comprehensive
-- summary and the hand-over read these instead of every consumption of their period.
-- A consumption whose card has no member row counts nowhere, as in the reports' join.
-- Goods sales per day (Span 1), per month (Span 2, SaleDay its first day) and per week
-- (Span 3, SaleDay its Monday), goods and unit price: the sales summary reads whole months,
-- whole weeks and the days around them.
-- Rows keep the sums of their key; when a key cannot meet its row (an empty goods code
-- or price) a second row for it is added, so readers always sum over their key.
CREATE TABLE IF NOT EXISTS T_TakingsDay (
    SaleDay      TEXT,
    MemberKind   INTEGER,
    IfMoney      INTEGER,
    CashCustomer INTEGER,
    Lines        INTEGER DEFAULT 0,
    CostMoney    REAL DEFAULT 0,
    XJJN         REAL DEFAULT 0,
    CardPart     REAL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS UX_TakingsDay ON T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer);
CREATE TABLE IF NOT EXISTS T_GoodsSales (
    Span       INTEGER,
    SaleDay    TEXT,
    GoodsID    TEXT COLLATE NOCASE,
    GoodsPrice REAL,
    Lines      INTEGER DEFAULT 0,
    GoodsCount REAL DEFAULT 0,
    SumPrice   REAL DEFAULT 0
);
CREATE UNIQUE INDEX IF NOT EXISTS UX_GoodsSales ON T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice);
-- file only {
CREATE TRIGGER IF NOT EXISTS TR_MemberCostInfo_Takings_Insert AFTER INSERT ON T_MemberCostInfo BEGIN
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) + 1, ifnull(t.CostMoney, 0) + ifnull(new.CostMoney, 0),
           ifnull(t.XJJN, 0) + ifnull(new.XJJN, 0), ifnull(t.CardPart, 0) + ifnull(new.CostMoney - new.XJJN, 0)
    FROM (SELECT substr(new.CostDate, 1, 10) AS d, ifnull(b.memberKind, -1) AS m, ifnull(new.IfMoney, -1) AS i,
                 b.CodeID = '0000' AS c FROM T_MemberInfo b WHERE b.CodeID = new.CardID AND new.CostDate IS NOT NULL) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
END;
CREATE TRIGGER IF NOT EXISTS TR_MemberCostInfo_Takings_Delete AFTER DELETE ON T_MemberCostInfo BEGIN
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) - 1, ifnull(t.CostMoney, 0) - ifnull(old.CostMoney, 0),
           ifnull(t.XJJN, 0) - ifnull(old.XJJN, 0), ifnull(t.CardPart, 0) - ifnull(old.CostMoney - old.XJJN, 0)
    FROM (SELECT substr(old.CostDate, 1, 10) AS d, ifnull(b.memberKind, -1) AS m, ifnull(old.IfMoney, -1) AS i,
                 b.CodeID = '0000' AS c FROM T_MemberInfo b WHERE b.CodeID = old.CardID AND old.CostDate IS NOT NULL) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
END;
CREATE TRIGGER IF NOT EXISTS TR_MemberCostInfo_Takings_Update AFTER UPDATE OF CardID, CostMoney, XJJN, IfMoney, CostDate ON T_MemberCostInfo BEGIN
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) - 1, ifnull(t.CostMoney, 0) - ifnull(old.CostMoney, 0),
           ifnull(t.XJJN, 0) - ifnull(old.XJJN, 0), ifnull(t.CardPart, 0) - ifnull(old.CostMoney - old.XJJN, 0)
    FROM (SELECT substr(old.CostDate, 1, 10) AS d, ifnull(b.memberKind, -1) AS m, ifnull(old.IfMoney, -1) AS i,
                 b.CodeID = '0000' AS c FROM T_MemberInfo b WHERE b.CodeID = old.CardID AND old.CostDate IS NOT NULL) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) + 1, ifnull(t.CostMoney, 0) + ifnull(new.CostMoney, 0),
           ifnull(t.XJJN, 0) + ifnull(new.XJJN, 0), ifnull(t.CardPart, 0) + ifnull(new.CostMoney - new.XJJN, 0)
    FROM (SELECT substr(new.CostDate, 1, 10) AS d, ifnull(b.memberKind, -1) AS m, ifnull(new.IfMoney, -1) AS i,
                 b.CodeID = '0000' AS c FROM T_MemberInfo b WHERE b.CodeID = new.CardID AND new.CostDate IS NOT NULL) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
END;
CREATE TRIGGER IF NOT EXISTS TR_MemberInfo_Takings_Insert AFTER INSERT ON T_MemberInfo BEGIN
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) + k.n, ifnull(t.CostMoney, 0) + k.s, ifnull(t.XJJN, 0) + k.x,
           ifnull(t.CardPart, 0) + k.p
    FROM (SELECT substr(a.CostDate, 1, 10) AS d, ifnull(new.memberKind, -1) AS m, ifnull(a.IfMoney, -1) AS i,
                 new.CodeID = '0000' AS c, count(*) AS n, total(a.CostMoney) AS s, total(a.XJJN) AS x,
                 total(a.CostMoney - a.XJJN) AS p
          FROM T_MemberCostInfo a WHERE a.CardID = new.CodeID AND a.CostDate IS NOT NULL GROUP BY 1, 3) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
END;
CREATE TRIGGER IF NOT EXISTS TR_MemberInfo_Takings_Delete AFTER DELETE ON T_MemberInfo BEGIN
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) - k.n, ifnull(t.CostMoney, 0) - k.s, ifnull(t.XJJN, 0) - k.x,
           ifnull(t.CardPart, 0) - k.p
    FROM (SELECT substr(a.CostDate, 1, 10) AS d, ifnull(old.memberKind, -1) AS m, ifnull(a.IfMoney, -1) AS i,
                 old.CodeID = '0000' AS c, count(*) AS n, total(a.CostMoney) AS s, total(a.XJJN) AS x,
                 total(a.CostMoney - a.XJJN) AS p
          FROM T_MemberCostInfo a WHERE a.CardID = old.CodeID AND a.CostDate IS NOT NULL GROUP BY 1, 3) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
END;
CREATE TRIGGER IF NOT EXISTS TR_MemberInfo_Takings_Update AFTER UPDATE OF CodeID, memberKind ON T_MemberInfo
WHEN old.CodeID IS NOT new.CodeID OR old.memberKind IS NOT new.memberKind BEGIN
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) - k.n, ifnull(t.CostMoney, 0) - k.s, ifnull(t.XJJN, 0) - k.x,
           ifnull(t.CardPart, 0) - k.p
    FROM (SELECT substr(a.CostDate, 1, 10) AS d, ifnull(old.memberKind, -1) AS m, ifnull(a.IfMoney, -1) AS i,
                 old.CodeID = '0000' AS c, count(*) AS n, total(a.CostMoney) AS s, total(a.XJJN) AS x,
                 total(a.CostMoney - a.XJJN) AS p
          FROM T_MemberCostInfo a WHERE a.CardID = old.CodeID AND a.CostDate IS NOT NULL GROUP BY 1, 3) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
    INSERT OR REPLACE INTO T_TakingsDay (SaleDay, MemberKind, IfMoney, CashCustomer, Lines, CostMoney, XJJN, CardPart)
    SELECT k.d, k.m, k.i, k.c, ifnull(t.Lines, 0) + k.n, ifnull(t.CostMoney, 0) + k.s, ifnull(t.XJJN, 0) + k.x,
           ifnull(t.CardPart, 0) + k.p
    FROM (SELECT substr(a.CostDate, 1, 10) AS d, ifnull(new.memberKind, -1) AS m, ifnull(a.IfMoney, -1) AS i,
                 new.CodeID = '0000' AS c, count(*) AS n, total(a.CostMoney) AS s, total(a.XJJN) AS x,
                 total(a.CostMoney - a.XJJN) AS p
          FROM T_MemberCostInfo a WHERE a.CardID = new.CodeID AND a.CostDate IS NOT NULL GROUP BY 1, 3) k
    LEFT JOIN T_TakingsDay t ON t.SaleDay = k.d AND t.MemberKind = k.m AND t.IfMoney = k.i AND t.CashCustomer = k.c;
END;
CREATE TRIGGER IF NOT EXISTS TR_GoodsCostDetail_Sales_Insert AFTER INSERT ON T_GoodsCostDetailInfo WHEN new.CostDate IS NOT NULL BEGIN
    INSERT OR REPLACE INTO T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice, Lines, GoodsCount, SumPrice)
    SELECT k.s, k.d, new.GoodsId, new.GoodsPrice, ifnull(t.Lines, 0) + 1, ifnull(t.GoodsCount, 0) + ifnull(new.GoodsCount, 0),
           ifnull(t.SumPrice, 0) + ifnull(new.SumPrice, 0)
    FROM (SELECT 1 AS s, substr(new.CostDate, 1, 10) AS d UNION ALL SELECT 2, substr(new.CostDate, 1, 8) || '01'
          UNION ALL SELECT 3, date(new.CostDate, '-6 days', 'weekday 1')) k
    LEFT JOIN T_GoodsSales t ON t.Span = k.s AND t.SaleDay = k.d AND t.GoodsID = new.GoodsId AND t.GoodsPrice = new.GoodsPrice;
END;
CREATE TRIGGER IF NOT EXISTS TR_GoodsCostDetail_Sales_Delete AFTER DELETE ON T_GoodsCostDetailInfo WHEN old.CostDate IS NOT NULL BEGIN
    INSERT OR REPLACE INTO T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice, Lines, GoodsCount, SumPrice)
    SELECT k.s, k.d, old.GoodsId, old.GoodsPrice, ifnull(t.Lines, 0) - 1, ifnull(t.GoodsCount, 0) - ifnull(old.GoodsCount, 0),
           ifnull(t.SumPrice, 0) - ifnull(old.SumPrice, 0)
    FROM (SELECT 1 AS s, substr(old.CostDate, 1, 10) AS d UNION ALL SELECT 2, substr(old.CostDate, 1, 8) || '01'
          UNION ALL SELECT 3, date(old.CostDate, '-6 days', 'weekday 1')) k
    LEFT JOIN T_GoodsSales t ON t.Span = k.s AND t.SaleDay = k.d AND t.GoodsID = old.GoodsId AND t.GoodsPrice = old.GoodsPrice;
END;
CREATE TRIGGER IF NOT EXISTS TR_GoodsCostDetail_Sales_Update AFTER UPDATE OF GoodsId, GoodsPrice, GoodsCount, SumPrice, CostDate
ON T_GoodsCostDetailInfo BEGIN
    INSERT OR REPLACE INTO T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice, Lines, GoodsCount, SumPrice)
    SELECT k.s, k.d, old.GoodsId, old.GoodsPrice, ifnull(t.Lines, 0) - 1, ifnull(t.GoodsCount, 0) - ifnull(old.GoodsCount, 0),
           ifnull(t.SumPrice, 0) - ifnull(old.SumPrice, 0)
    FROM (SELECT 1 AS s, substr(old.CostDate, 1, 10) AS d UNION ALL SELECT 2, substr(old.CostDate, 1, 8) || '01'
          UNION ALL SELECT 3, date(old.CostDate, '-6 days', 'weekday 1')) k
    LEFT JOIN T_GoodsSales t ON t.Span = k.s AND t.SaleDay = k.d AND t.GoodsID = old.GoodsId AND t.GoodsPrice = old.GoodsPrice
    WHERE old.CostDate IS NOT NULL;
    INSERT OR REPLACE INTO T_GoodsSales (Span, SaleDay, GoodsID, GoodsPrice, Lines, GoodsCount, SumPrice)
    SELECT k.s, k.d, new.GoodsId, new.GoodsPrice, ifnull(t.Lines, 0) + 1, ifnull(t.GoodsCount, 0) + ifnull(new.GoodsCount, 0),
           ifnull(t.SumPrice, 0) + ifnull(new.SumPrice, 0)
    FROM (SELECT 1 AS s, substr(new.CostDate, 1, 10) AS d UNION ALL SELECT 2, substr(new.CostDate, 1, 8) || '01'
          UNION ALL SELECT 3, date(new.CostDate, '-6 days', 'weekday 1')) k
    LEFT JOIN T_GoodsSales t ON t.Span = k.s AND t.SaleDay = k.d AND t.GoodsID = new.GoodsId AND t.GoodsPrice = new.GoodsPrice
    WHERE new.CostDate IS NOT NULL;
END;
-- }
-- server only {
--   CREATE OR REPLACE FUNCTION kelvo_takings_add(p_day timestamp, p_kind bigint, p_ifmoney bigint, p_cash bigint, p_lines bigint,
--       p_cost float8, p_xjjn float8, p_card float8) RETURNS void LANGUAGE sql AS $$
--       INSERT INTO t_takingsday (saleday, memberkind, ifmoney, cashcustomer, lines, costmoney, xjjn, cardpart)
--       VALUES (p_day, p_kind, p_ifmoney, p_cash, p_lines, p_cost, p_xjjn, p_card)
--       ON CONFLICT (saleday, memberkind, ifmoney, cashcustomer) DO UPDATE SET lines = t_takingsday.lines + EXCLUDED.lines,
--           costmoney = t_takingsday.costmoney + EXCLUDED.costmoney, xjjn = t_takingsday.xjjn + EXCLUDED.xjjn,
--           cardpart = t_takingsday.cardpart + EXCLUDED.cardpart
--   $$;
--   CREATE OR REPLACE FUNCTION kelvo_takings_cost() RETURNS trigger LANGUAGE plpgsql AS $$
--   DECLARE
--       b record;
--   BEGIN
--       IF TG_OP <> 'INSERT' AND OLD.costdate IS NOT NULL THEN
--           FOR b IN SELECT memberkind, codeid FROM t_memberinfo WHERE codeid = OLD.cardid LOOP
--               PERFORM kelvo_takings_add(date_trunc('day', OLD.costdate), coalesce(b.memberkind, -1), coalesce(OLD.ifmoney, -1),
--                   (b.codeid = '0000')::int, -1, -coalesce(OLD.costmoney, 0), -coalesce(OLD.xjjn, 0),
--                   -coalesce(OLD.costmoney - OLD.xjjn, 0));
--           END LOOP;
--       END IF;
--       IF TG_OP <> 'DELETE' AND NEW.costdate IS NOT NULL THEN
--           FOR b IN SELECT memberkind, codeid FROM t_memberinfo WHERE codeid = NEW.cardid LOOP
--               PERFORM kelvo_takings_add(date_trunc('day', NEW.costdate), coalesce(b.memberkind, -1), coalesce(NEW.ifmoney, -1),
--                   (b.codeid = '0000')::int, 1, coalesce(NEW.costmoney, 0), coalesce(NEW.xjjn, 0),
--                   coalesce(NEW.costmoney - NEW.xjjn, 0));
--           END LOOP;
--       END IF;
--       RETURN NULL;
--   END $$;
--   DROP TRIGGER IF EXISTS tr_membercostinfo_takings ON t_membercostinfo;
--   CREATE TRIGGER tr_membercostinfo_takings AFTER INSERT OR DELETE OR UPDATE OF cardid, costmoney, xjjn, ifmoney, costdate
--       ON t_membercostinfo FOR EACH ROW EXECUTE FUNCTION kelvo_takings_cost();
--   CREATE OR REPLACE FUNCTION kelvo_takings_member() RETURNS trigger LANGUAGE plpgsql AS $$
--   DECLARE
--       k record;
--   BEGIN
--       IF TG_OP <> 'INSERT' THEN
--           FOR k IN SELECT date_trunc('day', costdate) AS d, coalesce(ifmoney, -1) AS i, count(*) AS n,
--                   coalesce(sum(costmoney), 0) AS s, coalesce(sum(xjjn), 0) AS x, coalesce(sum(costmoney - xjjn), 0) AS p
--               FROM t_membercostinfo WHERE cardid = OLD.codeid AND costdate IS NOT NULL GROUP BY 1, 2 LOOP
--               PERFORM kelvo_takings_add(k.d, coalesce(OLD.memberkind, -1), k.i, (OLD.codeid = '0000')::int, -k.n, -k.s, -k.x, -k.p);
--           END LOOP;
--       END IF;
--       IF TG_OP <> 'DELETE' THEN
--           FOR k IN SELECT date_trunc('day', costdate) AS d, coalesce(ifmoney, -1) AS i, count(*) AS n,
--                   coalesce(sum(costmoney), 0) AS s, coalesce(sum(xjjn), 0) AS x, coalesce(sum(costmoney - xjjn), 0) AS p
--               FROM t_membercostinfo WHERE cardid = NEW.codeid AND costdate IS NOT NULL GROUP BY 1, 2 LOOP
--               PERFORM kelvo_takings_add(k.d, coalesce(NEW.memberkind, -1), k.i, (NEW.codeid = '0000')::int, k.n, k.s, k.x, k.p);
--           END LOOP;
--       END IF;
--       RETURN NULL;
--   END $$;
--   DROP TRIGGER IF EXISTS tr_memberinfo_takings ON t_memberinfo;
--   CREATE TRIGGER tr_memberinfo_takings AFTER INSERT OR DELETE ON t_memberinfo
--       FOR EACH ROW EXECUTE FUNCTION kelvo_takings_member();
--   DROP TRIGGER IF EXISTS tr_memberinfo_takings_update ON t_memberinfo;
--   CREATE TRIGGER tr_memberinfo_takings_update AFTER UPDATE OF codeid, memberkind ON t_memberinfo FOR EACH ROW
--       WHEN (OLD.codeid IS DISTINCT FROM NEW.codeid OR OLD.memberkind IS DISTINCT FROM NEW.memberkind)
--       EXECUTE FUNCTION kelvo_takings_member();
--   CREATE OR REPLACE FUNCTION kelvo_goods_sales_add(p_day timestamp, p_goods citext, p_price float8, p_lines bigint, p_count float8,
--       p_sum float8) RETURNS void LANGUAGE sql AS $$
--       INSERT INTO t_goodssales (span, saleday, goodsid, goodsprice, lines, goodscount, sumprice)
--       VALUES (1, date_trunc('day', p_day), p_goods, p_price, p_lines, p_count, p_sum),
--              (2, date_trunc('month', p_day), p_goods, p_price, p_lines, p_count, p_sum),
--              (3, date_trunc('week', p_day), p_goods, p_price, p_lines, p_count, p_sum)
--       ON CONFLICT (span, saleday, goodsid, goodsprice) DO UPDATE SET lines = t_goodssales.lines + EXCLUDED.lines,
--           goodscount = t_goodssales.goodscount + EXCLUDED.goodscount, sumprice = t_goodssales.sumprice + EXCLUDED.sumprice
--   $$;
--   CREATE OR REPLACE FUNCTION kelvo_goods_sales() RETURNS trigger LANGUAGE plpgsql AS $$
--   BEGIN
--       IF TG_OP <> 'INSERT' AND OLD.costdate IS NOT NULL THEN
--           PERFORM kelvo_goods_sales_add(OLD.costdate, OLD.goodsid, OLD.goodsprice, -1, -coalesce(OLD.goodscount, 0),
--               -coalesce(OLD.sumprice, 0));
--       END IF;
--       IF TG_OP <> 'DELETE' AND NEW.costdate IS NOT NULL THEN
--           PERFORM kelvo_goods_sales_add(NEW.costdate, NEW.goodsid, NEW.goodsprice, 1, coalesce(NEW.goodscount, 0),
--               coalesce(NEW.sumprice, 0));
--       END IF;
--       RETURN NULL;
--   END $$;
--   DROP TRIGGER IF EXISTS tr_goodscostdetail_sales ON t_goodscostdetailinfo;
--   CREATE TRIGGER tr_goodscostdetail_sales AFTER INSERT OR DELETE OR UPDATE OF goodsid, goodsprice, goodscount, sumprice, costdate
--       ON t_goodscostdetailinfo FOR EACH ROW EXECUTE FUNCTION kelvo_goods_sales();
-- }

-- ---- the ledger of every balance, score and stock change ------------------------
-- One row per change, written in the transaction of the change: Account 1 is a card
-- (Amount: money or uses; Score: points), 2 a goods and 3 a gift (Amount: stock).
-- The After columns hold the stored values the change left. Rows of a consumption are
-- found by CostID (appended in order, so a checkout's rows cost no random index pages);
-- the other rows by holder.

CREATE TABLE T_Ledger (
    ID          INTEGER PRIMARY KEY AUTOINCREMENT,
    Account     INTEGER NOT NULL,
    Holder      TEXT COLLATE NOCASE NOT NULL,
    Amount      REAL DEFAULT 0,
    AmountAfter REAL DEFAULT 0,
    Score       REAL DEFAULT 0,
    ScoreAfter  REAL DEFAULT 0,
    Operation   TEXT COLLATE NOCASE,
    CostID      TEXT COLLATE NOCASE,
    RefID       INTEGER,
    Remark      TEXT COLLATE NOCASE,
    UserMan     TEXT COLLATE NOCASE,
    OperDate    TEXT
);
CREATE INDEX IX_Ledger_Holder ON T_Ledger (Account, Holder, ID) WHERE CostID IS NULL;
CREATE INDEX IX_Ledger_CostID ON T_Ledger (CostID, Account, Holder);

-- ---- carts of the sale, return and exchange screens ------------------------------
-- On a server every counter has its own cart:
-- private to each connection: T_SaleGoodsTemp T_ScoreExGoodsTemp

CREATE TABLE T_SaleGoodsTemp (
    ID             INTEGER PRIMARY KEY AUTOINCREMENT,
    GoodsID        TEXT COLLATE NOCASE,
    CardID         TEXT COLLATE NOCASE,
    GoodsName      TEXT COLLATE NOCASE,
    GoodsPrice     REAL,
    GoodsCount     REAL,
    GoodsDisc      REAL,
    GoodsDiscPrice REAL,
    SumPrice       REAL
);

CREATE TABLE T_ScoreExGoodsTemp (
    GoodsID  TEXT COLLATE NOCASE,
    ExCount  REAL,
    Score    REAL,
    OneScore REAL
);

-- ---- reminders, stock movements, log, shifts -----------------------------------

CREATE TABLE T_TipOffSet (
    ID               INTEGER PRIMARY KEY AUTOINCREMENT,
    AddDate          TEXT,
    CardID           TEXT COLLATE NOCASE,
    TipOFFMode       INTEGER,
    TipOffDate       TEXT COLLATE NOCASE,
    TipOffDate_Intro TEXT COLLATE NOCASE,
    TipOffContent    TEXT COLLATE NOCASE,
    TipOffState      INTEGER,
    TipOffResult     TEXT COLLATE NOCASE
);
CREATE INDEX IX_TipOffSet_CardID ON T_TipOffSet (CardID);

CREATE TABLE T_GoodsBuySale (
    GoodsID    TEXT COLLATE NOCASE,
    GoodsCount REAL,
    Kind       INTEGER,
    Remark     TEXT COLLATE NOCASE,
    CreateDate TEXT,
    OperMan    TEXT COLLATE NOCASE
);
CREATE INDEX IX_GoodsBuySale_GoodsID_CreateDate ON T_GoodsBuySale (GoodsID, CreateDate);
CREATE INDEX IX_GoodsBuySale_CreateDate ON T_GoodsBuySale (CreateDate);

CREATE TABLE T_SysLog (
    OperDate TEXT,
    UserMan  TEXT COLLATE NOCASE,
    OperInfo TEXT COLLATE NOCASE
);
CREATE INDEX IX_SysLog_OperDate ON T_SysLog (OperDate);

CREATE TABLE T_LoginDate (
    UserMan   TEXT COLLATE NOCASE,
    LoginDate TEXT,
    LastDate  TEXT,
    IfChange  INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_LoginDate_UserMan ON T_LoginDate (UserMan);

-- ---- settings and report definitions -------------------------------------------

CREATE TABLE T_SysSet (
    IfUse_Birthday    YESNO DEFAULT 0,
    KeepDay           INTEGER DEFAULT 0,
    IfUse_Balance     YESNO DEFAULT 0,
    LessMoney         REAL DEFAULT 0,
    IfUse_RemindWin   YESNO DEFAULT 0,
    IfUse_CostSocre   YESNO DEFAULT 0,
    CostStand         INTEGER DEFAULT 0,
    GetScore          INTEGER DEFAULT 0,
    IfUse_AutoMoveUp  YESNO DEFAULT 0,
    IfUse_LessZero    YESNO DEFAULT 0,
    IfUse_ModiMoney   YESNO DEFAULT 0,
    IfUse_Show        YESNO DEFAULT 0,
    UnitName          TEXT COLLATE NOCASE,
    IfUse_PrintPicket YESNO DEFAULT 0,
    IfUse_Oper        YESNO DEFAULT 0,
    FootNote1         TEXT COLLATE NOCASE,
    FootNote2         TEXT COLLATE NOCASE,
    FootNote3         TEXT COLLATE NOCASE,
    PrintName         TEXT COLLATE NOCASE
);

CREATE TABLE T_PrintSet (
    ID           INTEGER PRIMARY KEY,
    PrintName    TEXT COLLATE NOCASE,
    PrintField   TEXT COLLATE NOCASE,
    nWidth       INTEGER DEFAULT 0,
    nPlace       INTEGER DEFAULT 0,
    BelongReport TEXT COLLATE NOCASE,
    ifPrint      INTEGER DEFAULT 0,
    SortNo       INTEGER DEFAULT 0
);
CREATE INDEX IX_PrintSet_BelongReport ON T_PrintSet (BelongReport, SortNo);

-- ---- dictionaries and master data ----------------------------------------------

CREATE TABLE D_MemberLevel (
    ID        TEXT COLLATE NOCASE NOT NULL,
    UserName  TEXT COLLATE NOCASE,
    rate      REAL DEFAULT 1,
    ScoreUp   REAL DEFAULT 0,
    ScoreDown REAL DEFAULT 0,
    SysSet    INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_MemberLevel_ID ON D_MemberLevel (ID);

CREATE TABLE D_CardCheapStyle (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    CheapID    TEXT COLLATE NOCASE NOT NULL,
    CheapKind  TEXT COLLATE NOCASE,
    CheapName  TEXT COLLATE NOCASE,
    CostMoney  REAL DEFAULT 0,
    CheapMoney REAL DEFAULT 0,
    ReMark     TEXT COLLATE NOCASE,
    sysSet     INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_CardCheapStyle_CheapID ON D_CardCheapStyle (CheapID);

CREATE TABLE D_GoodsKind (
    KindID   TEXT COLLATE NOCASE NOT NULL,
    KindName TEXT COLLATE NOCASE,
    SysSet   INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_GoodsKind_KindID ON D_GoodsKind (KindID);

CREATE TABLE D_GoodsStore (
    GoodsID     TEXT COLLATE NOCASE NOT NULL CHECK (length(GoodsID) <= 20),
    GoodsName   TEXT COLLATE NOCASE CHECK (length(GoodsName) <= 40),
    GoodsKind   TEXT COLLATE NOCASE,
    GoodsSimple TEXT COLLATE NOCASE,
    GoodsUnit   TEXT COLLATE NOCASE CHECK (length(GoodsUnit) <= 20),
    BuyPrice    REAL DEFAULT 0,
    SalePrice   REAL DEFAULT 0,
    GoodsCount  REAL DEFAULT 0,
    GoodsDisc   REAL DEFAULT 0
);
CREATE UNIQUE INDEX UX_GoodsStore_GoodsID ON D_GoodsStore (GoodsID);
CREATE INDEX IX_GoodsStore_GoodsSimple ON D_GoodsStore (GoodsSimple);
CREATE INDEX IX_GoodsStore_GoodsName ON D_GoodsStore (GoodsName);
CREATE INDEX IX_GoodsStore_GoodsKind ON D_GoodsStore (GoodsKind);

CREATE TABLE D_ExchangeGoods (
    Code        TEXT COLLATE NOCASE NOT NULL,
    GoodsName   TEXT COLLATE NOCASE,
    GoodsSimple TEXT COLLATE NOCASE,
    GoodsCount  REAL DEFAULT 0,
    ExScore     REAL DEFAULT 0
);
CREATE UNIQUE INDEX UX_ExchangeGoods_Code ON D_ExchangeGoods (Code);

CREATE TABLE D_UserManage (
    UserCode TEXT COLLATE NOCASE NOT NULL,
    UserName TEXT COLLATE NOCASE,
    PassWord TEXT COLLATE NOCASE,
    Power    TEXT COLLATE NOCASE,
    IFSys    INTEGER DEFAULT 0
);
CREATE UNIQUE INDEX UX_UserManage_UserCode ON D_UserManage (UserCode);

CREATE TABLE D_MemberCardKind (
    CardId   INTEGER PRIMARY KEY,
    CardKind TEXT COLLATE NOCASE
);

CREATE TABLE D_MemberCardState (
    StateID   INTEGER PRIMARY KEY,
    StateName TEXT COLLATE NOCASE
);

CREATE TABLE D_CardCheapKind (
    KindId   TEXT COLLATE NOCASE NOT NULL,
    KindName TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX UX_CardCheapKind_KindId ON D_CardCheapKind (KindId);

CREATE TABLE D_TipOffStyle (
    ID       INTEGER PRIMARY KEY,
    TipStyle TEXT COLLATE NOCASE,
    Flag     INTEGER DEFAULT 0
);

-- Schema version (schema::kCurrentVersion in schema/Schema.h); the program upgrades older files at open.
PRAGMA user_version = 11;
