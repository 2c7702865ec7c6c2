-- The Jet functions on a PostgreSQL server, installed by `kelvo-admin initdb` before the
-- tables and again by an upgrade (every statement may run twice). The translator passes
-- arguments as text (the file's functions read their arguments the same way, whatever
-- their type), except jet_add, whose versions follow the operand types as Jet's "+" does,
-- and columns, the clock and arithmetic given to format, round and the date functions:
-- those have typed versions written in plain SQL that the planner inlines, so that a
-- format(CostDate,'yyyy-MM-dd') runs as to_char(costdate, 'YYYY-MM-DD') with the pattern
-- converted once per plan, not parsed per row.

CREATE EXTENSION IF NOT EXISTS citext;
CREATE EXTENSION IF NOT EXISTS pg_trgm;

-- Yes/No: a small integer the client reads as "True"/"False".
DO $$ BEGIN
    CREATE DOMAIN yesno AS smallint;
EXCEPTION WHEN duplicate_object THEN NULL;
END $$;

-- "yyyy-M-d[ H:m[:s]]" (or / . between the date parts); a day past the end of its month
-- rolls over (2026-02-29 is 2026-03-01). Numbers are Jet date serials. Else Null.
CREATE OR REPLACE FUNCTION jet_ts_parse(v text) RETURNS timestamp(0) LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    m text[];
BEGIN
    m := regexp_match(v, '^\s*(\d{1,4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\.\d*)?)?\s*$');
    IF m IS NOT NULL THEN
        IF m[2]::int NOT BETWEEN 1 AND 12 OR m[3]::int NOT BETWEEN 1 AND 31
           OR coalesce(m[4], '0')::int > 23 OR coalesce(m[5], '0')::int > 59 OR coalesce(m[6], '0')::int > 59 THEN
            RETURN NULL;
        END IF;
        RETURN make_timestamp(m[1]::int, m[2]::int, 1, 0, 0, 0)
               + make_interval(days => m[3]::int - 1, hours => coalesce(m[4], '0')::int,
                               mins => coalesce(m[5], '0')::int, secs => coalesce(m[6], '0')::int);
    END IF;
    IF v ~ '^\s*-?\d+(\.\d+)?\s*$' THEN
        RETURN timestamp '1899-12-30' + make_interval(secs => round(v::float8 * 86400));
    END IF;
    RETURN NULL;
EXCEPTION WHEN others THEN
    RETURN NULL;
END $$;

-- The stored form (a moment's own text) is read without the parser above.
CREATE OR REPLACE FUNCTION jet_ts(v text) RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN v ~ '^\d{4}-(0[1-9]|1[0-2])-(0[1-9]|1\d|2[0-8])( ([01]\d|2[0-3]):[0-5]\d:[0-5]\d)?$'
                     AND left(v, 4) <> '0000'
                THEN v::timestamp(0) ELSE jet_ts_parse(v) END $$;

CREATE OR REPLACE FUNCTION jet_num(v text) RETURNS float8 LANGUAGE plpgsql IMMUTABLE STRICT AS $$
BEGIN
    IF v ~* '^\s*true\s*$' THEN RETURN -1; END IF;
    IF v ~* '^\s*false\s*$' THEN RETURN 0; END IF;
    IF v ~ '^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$' THEN RETURN v::float8; END IF;
    RETURN NULL;
END $$;

CREATE OR REPLACE FUNCTION jet_cdbl(v text) RETURNS float8 LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n float8 := jet_num(v);
BEGIN
    IF n IS NULL THEN
        RAISE EXCEPTION '类型不匹配: CDbl(''%'')', v;
    END IF;
    RETURN n;
END $$;

-- Banker's rounding, as CLng, CInt and Round do.
CREATE OR REPLACE FUNCTION jet_round(v text, places text DEFAULT '0') RETURNS float8 LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    n float8 := jet_cdbl(v);
    scale float8 := power(10, jet_cdbl(places)::int);
    x float8 := n * scale;
    r float8 := round(x);
BEGIN
    IF abs(x - trunc(x)) = 0.5 THEN
        r := 2 * round(x / 2);
    END IF;
    RETURN r / scale;
END $$;

CREATE OR REPLACE FUNCTION jet_clng(v text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT jet_round(v)::bigint $$;

-- Numbers the server already holds as numbers: nothing to read.
CREATE OR REPLACE FUNCTION jet_cdbl(v float8) RETURNS float8 LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION jet_round(v float8, places float8 DEFAULT 0) RETURNS float8 LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN abs(v * power(10::float8, places::int) - trunc(v * power(10::float8, places::int))) = 0.5
                THEN 2 * round(v * power(10::float8, places::int) / 2)
                ELSE round(v * power(10::float8, places::int)) END / power(10::float8, places::int) $$;
CREATE OR REPLACE FUNCTION jet_clng(v float8) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT jet_round(v)::bigint $$;
CREATE OR REPLACE FUNCTION jet_cstr(v text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION jet_length(v text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT char_length(v)::bigint $$;
CREATE OR REPLACE FUNCTION jet_trim(v text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT btrim(v, ' ') $$;
CREATE OR REPLACE FUNCTION jet_ltrim(v text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT ltrim(v, ' ') $$;
CREATE OR REPLACE FUNCTION jet_rtrim(v text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT rtrim(v, ' ') $$;
CREATE OR REPLACE FUNCTION jet_ucase(v text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT upper(v) $$;
CREATE OR REPLACE FUNCTION jet_lcase(v text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT lower(v) $$;
CREATE OR REPLACE FUNCTION jet_substr(v text, start text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT substr(v, jet_clng(start)::int) $$;
CREATE OR REPLACE FUNCTION jet_substr(v text, start text, len text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT substr(v, jet_clng(start)::int, greatest(jet_clng(len)::int, 0)) $$;
CREATE OR REPLACE FUNCTION jet_right(v text, len text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT right(v, greatest(jet_clng(len)::int, 0)) $$;

-- Position of x in v ignoring case; 0 when absent.
CREATE OR REPLACE FUNCTION jet_instr(v text, x text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT CASE WHEN x = '' THEN 1 ELSE strpos(lower(v), lower(x)) END::bigint $$;
CREATE OR REPLACE FUNCTION jet_instr(start text, v text, x text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    s int := jet_clng(start)::int;
    p int;
BEGIN
    IF s < 1 THEN RAISE EXCEPTION 'instr: 起始位置无效'; END IF;
    IF s > char_length(v) THEN RETURN 0; END IF;
    IF x = '' THEN RETURN s; END IF;
    p := strpos(lower(substr(v, s)), lower(x));
    RETURN CASE WHEN p = 0 THEN 0 ELSE p + s - 1 END;
END $$;

-- "+": numbers add, texts concatenate, a moment plus a number moves by days, a numeric
-- text plus a number adds, any other text plus a number concatenates.
CREATE OR REPLACE FUNCTION jet_add(a float8, b float8) RETURNS float8 LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION jet_add(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$ SELECT a || b $$;
CREATE OR REPLACE FUNCTION jet_add(a timestamp, b float8) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT a + make_interval(secs => round(b * 86400)) $$;
CREATE OR REPLACE FUNCTION jet_add(a float8, b timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT jet_add(b, a) $$;
CREATE OR REPLACE FUNCTION jet_add(a timestamp, b text) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT to_char(a, 'YYYY-MM-DD HH24:MI:SS') || b $$;
CREATE OR REPLACE FUNCTION jet_add(a text, b timestamp) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT a || to_char(b, 'YYYY-MM-DD HH24:MI:SS') $$;
CREATE OR REPLACE FUNCTION jet_add(a text, b float8) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    m timestamp := CASE WHEN a ~ '^\s*\d{1,4}[-/.]' THEN jet_ts(a) END;
    n float8 := jet_num(a);
BEGIN
    IF m IS NOT NULL THEN
        RETURN to_char(jet_add(m, b), 'YYYY-MM-DD HH24:MI:SS');
    END IF;
    IF n IS NOT NULL THEN
        RETURN (n + b)::text;
    END IF;
    RETURN a || b::text;
END $$;
CREATE OR REPLACE FUNCTION jet_add(a float8, b text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    m timestamp := CASE WHEN b ~ '^\s*\d{1,4}[-/.]' THEN jet_ts(b) END;
    n float8 := jet_num(b);
BEGIN
    IF m IS NOT NULL THEN
        RETURN to_char(jet_add(m, a), 'YYYY-MM-DD HH24:MI:SS');
    END IF;
    IF n IS NOT NULL THEN
        RETURN (a + n)::text;
    END IF;
    RETURN a::text || b;
END $$;

-- "&": Null counts as "".
CREATE OR REPLACE FUNCTION jet_concat(a text, b text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE coalesce(a, '') || coalesce(b, '') END $$;
CREATE OR REPLACE FUNCTION jet_mod(a text, b text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT jet_clng(a) % NULLIF(jet_clng(b), 0) $$;
CREATE OR REPLACE FUNCTION jet_intdiv(a text, b text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT jet_clng(a) / NULLIF(jet_clng(b), 0) $$;
CREATE OR REPLACE FUNCTION jet_pow(a text, b text) RETURNS float8 LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT power(jet_cdbl(a), jet_cdbl(b)) $$;

-- ---- dates ---------------------------------------------------------------------------

-- An interval name no date function knows. Stable, so that the planner never evaluates
-- it ahead of the branch that calls it.
CREATE OR REPLACE FUNCTION jet_bad_interval(fn text, iv text) RETURNS bigint LANGUAGE plpgsql STABLE AS $$
BEGIN
    RAISE EXCEPTION '%: 无效的时间间隔 ''%''', fn, iv;
END $$;

CREATE OR REPLACE FUNCTION jet_datediff(iv text, a timestamp, b timestamp) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT CASE lower(iv)
        WHEN 'd' THEN (b::date - a::date)::bigint
        WHEN 'y' THEN (b::date - a::date)::bigint
        WHEN 'yyyy' THEN (extract(year FROM b) - extract(year FROM a))::bigint
        WHEN 'q' THEN ((extract(year FROM b) * 4 + (extract(month FROM b) - 1)::int / 3)
                       - (extract(year FROM a) * 4 + (extract(month FROM a) - 1)::int / 3))::bigint
        WHEN 'm' THEN ((extract(year FROM b) * 12 + extract(month FROM b)) - (extract(year FROM a) * 12 + extract(month FROM a)))::bigint
        WHEN 'w' THEN ((b::date - a::date) / 7)::bigint
        WHEN 'ww' THEN (((b::date - extract(dow FROM b)::int) - (a::date - extract(dow FROM a)::int)) / 7)::bigint
        WHEN 'h' THEN (floor(extract(epoch FROM b) / 3600) - floor(extract(epoch FROM a) / 3600))::bigint
        WHEN 'n' THEN (floor(extract(epoch FROM b) / 60) - floor(extract(epoch FROM a) / 60))::bigint
        WHEN 's' THEN (extract(epoch FROM b) - extract(epoch FROM a))::bigint
        ELSE CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE jet_bad_interval('datediff', iv) END
    END $$;
CREATE OR REPLACE FUNCTION jet_datediff(iv text, a timestamp, b text) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT jet_datediff(iv, a, jet_ts(b)) $$;
CREATE OR REPLACE FUNCTION jet_datediff(iv text, a text, b timestamp) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT jet_datediff(iv, jet_ts(a), b) $$;
CREATE OR REPLACE FUNCTION jet_datediff(iv text, a text, b text) RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT jet_datediff(iv, jet_ts(a), jet_ts(b)) $$;

-- Whole units; a count that is no number is an error even when the date is Null.
CREATE OR REPLACE FUNCTION jet_date_count(n text) RETURNS int LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    k float8 := jet_num(n);
BEGIN
    IF k IS NULL THEN RAISE EXCEPTION 'dateadd: 数量不是数字'; END IF;
    RETURN trunc(k)::int;
END $$;

CREATE OR REPLACE FUNCTION jet_dateadd(iv text, n text, d timestamp) RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
    SELECT (d + CASE lower(iv)
        WHEN 'yyyy' THEN make_interval(years => jet_date_count(n))
        WHEN 'q' THEN make_interval(months => jet_date_count(n) * 3)
        WHEN 'm' THEN make_interval(months => jet_date_count(n))
        WHEN 'd' THEN make_interval(days => jet_date_count(n))
        WHEN 'y' THEN make_interval(days => jet_date_count(n))
        WHEN 'w' THEN make_interval(days => jet_date_count(n))
        WHEN 'ww' THEN make_interval(days => jet_date_count(n) * 7)
        WHEN 'h' THEN make_interval(hours => jet_date_count(n))
        WHEN 'n' THEN make_interval(mins => jet_date_count(n))
        WHEN 's' THEN make_interval(secs => jet_date_count(n))
        ELSE make_interval(days => jet_date_count(n) + jet_bad_interval('dateadd', iv)::int)
    END)::timestamp(0) $$;
CREATE OR REPLACE FUNCTION jet_dateadd(iv text, n text, d text) RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
    SELECT jet_dateadd(iv, n, jet_ts(d)) $$;

-- Sunday 1 ... Saturday 7, or counted from the given first day.
CREATE OR REPLACE FUNCTION jet_weekday(d timestamp, first text DEFAULT '1') RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT ((extract(dow FROM d)::int - (jet_clng(first)::int - 1) + 7) % 7 + 1)::bigint $$;
CREATE OR REPLACE FUNCTION jet_weekday(d text, first text DEFAULT '1') RETURNS bigint LANGUAGE sql STABLE AS $$
    SELECT jet_weekday(jet_ts(d), first) $$;
CREATE OR REPLACE FUNCTION jet_day(d timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT extract(day FROM d)::bigint $$;
CREATE OR REPLACE FUNCTION jet_month(d timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT extract(month FROM d)::bigint $$;
CREATE OR REPLACE FUNCTION jet_year(d timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT extract(year FROM d)::bigint $$;
CREATE OR REPLACE FUNCTION jet_hour(d timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT extract(hour FROM d)::bigint $$;
CREATE OR REPLACE FUNCTION jet_minute(d timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT extract(minute FROM d)::bigint $$;
CREATE OR REPLACE FUNCTION jet_second(d timestamp) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT extract(second FROM d)::bigint $$;
CREATE OR REPLACE FUNCTION jet_day(d text) RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT jet_day(jet_ts(d)) $$;
CREATE OR REPLACE FUNCTION jet_month(d text) RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT jet_month(jet_ts(d)) $$;
CREATE OR REPLACE FUNCTION jet_year(d text) RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT jet_year(jet_ts(d)) $$;
CREATE OR REPLACE FUNCTION jet_hour(d text) RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT jet_hour(jet_ts(d)) $$;
CREATE OR REPLACE FUNCTION jet_minute(d text) RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT jet_minute(jet_ts(d)) $$;
CREATE OR REPLACE FUNCTION jet_second(d text) RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT jet_second(jet_ts(d)) $$;

-- ---- format ----------------------------------------------------------------------------

-- A number with at least w digits.
CREATE OR REPLACE FUNCTION jet_pad(v int, w int) RETURNS text LANGUAGE sql IMMUTABLE STRICT AS $$
    SELECT lpad(v::text, greatest(w, char_length(v::text)), '0') $$;

-- Date patterns: y, m/M, d, h/H, n, s; an m right after an hour or right before seconds is
-- minutes; "quoted" and \ literals. The pattern's tokens: their kinds ('L' a literal), the
-- widths of the letter runs and the literals' texts.
CREATE OR REPLACE FUNCTION jet_date_tokens(p text, OUT kinds text[], OUT widths int[], OUT lits text[])
    LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    i int := 1;
    n int := char_length(p);
    c text;
    k text;
    w int;
    j int;
    a int;
BEGIN
    kinds := '{}';
    widths := '{}';
    lits := '{}';
    WHILE i <= n LOOP
        c := substr(p, i, 1);
        k := lower(c);
        IF c = '"' THEN
            j := strpos(substr(p, i + 1), '"');
            IF j = 0 THEN j := n - i + 1; END IF;
            kinds := kinds || 'L'::text; widths := widths || 0; lits := lits || substr(p, i + 1, j - 1);
            i := i + j + 1;
        ELSIF c = '\' THEN
            kinds := kinds || 'L'::text; widths := widths || 0; lits := lits || substr(p, i + 1, 1);
            i := i + 2;
        ELSIF k IN ('y', 'm', 'd', 'h', 'n', 's') THEN
            w := 1;
            WHILE i + w <= n AND lower(substr(p, i + w, 1)) = k LOOP w := w + 1; END LOOP;
            kinds := kinds || k; widths := widths || w; lits := lits || ''::text;
            i := i + w;
        ELSE
            kinds := kinds || 'L'::text; widths := widths || 0; lits := lits || c;
            i := i + 1;
        END IF;
    END LOOP;
    FOR j IN 1 .. coalesce(array_length(kinds, 1), 0) LOOP
        IF kinds[j] = 'm' THEN
            a := j - 1;
            WHILE a >= 1 AND kinds[a] = 'L' LOOP a := a - 1; END LOOP;
            IF a >= 1 AND kinds[a] = 'h' THEN kinds[j] := 'n'; END IF;
            a := j + 1;
            WHILE a <= array_length(kinds, 1) AND kinds[a] = 'L' LOOP a := a + 1; END LOOP;
            IF a <= array_length(kinds, 1) AND kinds[a] = 's' THEN kinds[j] := 'n'; END IF;
        END IF;
    END LOOP;
END $$;

-- A moment as a date pattern (jet_date_tokens) shows it.
CREATE OR REPLACE FUNCTION jet_format_moment(t timestamp, p text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    kinds text[];
    widths int[];
    lits text[];
    w int;
    out text := '';
BEGIN
    SELECT tok.kinds, tok.widths, tok.lits INTO kinds, widths, lits FROM jet_date_tokens(p) tok;
    FOR j IN 1 .. coalesce(array_length(kinds, 1), 0) LOOP
        w := least(widths[j], 2);
        out := out || CASE kinds[j]
            WHEN 'L' THEN lits[j]
            WHEN 'y' THEN CASE WHEN widths[j] >= 3 THEN lpad(extract(year FROM t)::text, 4, '0')
                               WHEN widths[j] = 2 THEN lpad((extract(year FROM t)::int % 100)::text, 2, '0')
                               ELSE extract(doy FROM t)::text END
            WHEN 'm' THEN jet_pad(extract(month FROM t)::int, w)
            WHEN 'd' THEN jet_pad(extract(day FROM t)::int, w)
            WHEN 'h' THEN jet_pad(extract(hour FROM t)::int, w)
            WHEN 'n' THEN jet_pad(extract(minute FROM t)::int, w)
            WHEN 's' THEN jet_pad(floor(extract(second FROM t))::int, w)
        END;
    END LOOP;
    RETURN out;
END $$;

-- Number patterns 0 # . , and %: decimals rounded half up on 15 significant digits.
CREATE OR REPLACE FUNCTION jet_format_number(v float8, p text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    body text := regexp_replace(p, '"[^"]*"|\\.', '', 'g');
    dec text := substring(body from '\.([0#]*)');
    places int := coalesce(char_length(dec), 0);
    minPlaces int := coalesce(char_length(dec) - char_length(replace(dec, '0', '')), 0);
    x numeric := (CASE WHEN strpos(body, '%') > 0 THEN v * 100 ELSE v END)::numeric;
    txt text;
BEGIN
    txt := to_char(round(x, places),
                   CASE WHEN strpos(split_part(body, '.', 1), ',') > 0 THEN 'FM999,999,999,999,999,990' ELSE 'FM999999999999999990' END
                   || CASE WHEN places > 0 THEN '.' || repeat('0', places) ELSE '' END);
    WHILE places > minPlaces AND right(txt, 1) = '0' LOOP
        txt := left(txt, -1);
        places := places - 1;
    END LOOP;
    txt := rtrim(txt, '.');
    IF strpos(body, '%') > 0 THEN txt := txt || '%'; END IF;
    RETURN txt;
END $$;

CREATE OR REPLACE FUNCTION jet_format_value(v text, p text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    named text := lower(btrim(coalesce(p, '')));
    n float8;
    t timestamp;
BEGIN
    IF v IS NULL THEN RETURN NULL; END IF;
    p := CASE named
        WHEN '' THEN NULL WHEN 'general number' THEN NULL
        WHEN 'fixed' THEN '0.00' WHEN 'standard' THEN '#,##0.00' WHEN 'percent' THEN '0.00%'
        WHEN 'short date' THEN 'yyyy-MM-dd' WHEN 'long time' THEN 'HH:mm:ss' WHEN 'short time' THEN 'HH:mm'
        WHEN 'general date' THEN 'yyyy-MM-dd HH:mm:ss' ELSE p END;
    IF p IS NULL THEN RETURN v; END IF;
    IF strpos(p, ';') > 0 THEN RAISE EXCEPTION 'format: 无法识别的格式 ''%''', p; END IF;
    IF regexp_replace(p, '"[^"]*"|\\.', '', 'g') ~ '[0#]' THEN
        n := jet_num(v);
        RETURN CASE WHEN n IS NULL THEN v ELSE jet_format_number(n, p) END;
    END IF;
    t := jet_ts(v);
    RETURN CASE WHEN t IS NULL THEN v ELSE jet_format_moment(t, p) END;
END $$;

-- A named pattern's own pattern; Null for none (the value as it is).
CREATE OR REPLACE FUNCTION jet_format_pattern(p text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE lower(btrim(coalesce(p, '')))
        WHEN '' THEN NULL WHEN 'general number' THEN NULL
        WHEN 'fixed' THEN '0.00' WHEN 'standard' THEN '#,##0.00' WHEN 'percent' THEN '0.00%'
        WHEN 'short date' THEN 'yyyy-MM-dd' WHEN 'long time' THEN 'HH:mm:ss' WHEN 'short time' THEN 'HH:mm'
        WHEN 'general date' THEN 'yyyy-MM-dd HH:mm:ss' ELSE p END $$;

-- A date pattern as to_char's, with the tokens of jet_format_moment (literals quoted);
-- Null when the pattern is no date pattern.
CREATE OR REPLACE FUNCTION jet_to_char_date(pattern text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p text := jet_format_pattern(pattern);
    kinds text[];
    widths int[];
    lits text[];
    out text := '';
BEGIN
    IF p IS NULL OR strpos(p, ';') > 0 OR regexp_replace(p, '"[^"]*"|\\.', '', 'g') ~ '[0#]' THEN
        RETURN NULL;
    END IF;
    SELECT tok.kinds, tok.widths, tok.lits INTO kinds, widths, lits FROM jet_date_tokens(p) tok;
    FOR j IN 1 .. coalesce(array_length(kinds, 1), 0) LOOP
        out := out || CASE kinds[j]
            WHEN 'L' THEN '"' || replace(replace(lits[j], '\', '\\'), '"', '\"') || '"'
            WHEN 'y' THEN CASE WHEN widths[j] >= 3 THEN 'YYYY' WHEN widths[j] = 2 THEN 'YY' ELSE 'FMDDD' END
            ELSE CASE WHEN widths[j] >= 2 THEN '' ELSE 'FM' END
                 || CASE kinds[j] WHEN 'm' THEN 'MM' WHEN 'd' THEN 'DD' WHEN 'h' THEN 'HH24' WHEN 'n' THEN 'MI' ELSE 'SS' END
        END || '""';
    END LOOP;
    RETURN out;
END $$;

-- A number pattern that shows a fixed count of decimals (0, 0.00, #,##0.00) as to_char's,
-- and that count; Null for other patterns, which jet_format_number reads.
CREATE OR REPLACE FUNCTION jet_to_char_number(pattern text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p text := jet_format_pattern(pattern);
    body text;
    dec text;
BEGIN
    IF p IS NULL OR strpos(p, ';') > 0 THEN RETURN NULL; END IF;
    body := regexp_replace(p, '"[^"]*"|\\.', '', 'g');
    IF body !~ '[0#]' OR strpos(body, '%') > 0 THEN RETURN NULL; END IF;
    dec := coalesce(substring(body from '\.([0#]*)'), '');
    IF strpos(dec, '#') > 0 THEN RETURN NULL; END IF;
    RETURN CASE WHEN strpos(split_part(body, '.', 1), ',') > 0 THEN 'FM999,999,999,999,999,990' ELSE 'FM999999999999999990' END
           || CASE WHEN char_length(dec) > 0 THEN '.' || dec ELSE '' END;
END $$;
CREATE OR REPLACE FUNCTION jet_number_places(pattern text) RETURNS int LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(char_length(substring(regexp_replace(jet_format_pattern(pattern), '"[^"]*"|\\.', '', 'g') from '\.([0#]*)')), 0) $$;

CREATE OR REPLACE FUNCTION jet_format(v text, p text DEFAULT '') RETURNS text LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN v IS NULL THEN NULL
                WHEN jet_to_char_date(p) IS NOT NULL THEN coalesce(to_char(jet_ts(v), jet_to_char_date(p)), v)
                ELSE jet_format_value(v, p) END $$;
CREATE OR REPLACE FUNCTION jet_format(v timestamp, p text DEFAULT '') RETURNS text LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN jet_to_char_date(p) IS NOT NULL THEN to_char(v, jet_to_char_date(p))
                ELSE jet_format(v::text, p) END $$;
CREATE OR REPLACE FUNCTION jet_format(v float8, p text DEFAULT '') RETURNS text LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN jet_to_char_number(p) IS NOT NULL THEN to_char(round(v::numeric, jet_number_places(p)), jet_to_char_number(p))
                ELSE jet_format(v::text, p) END $$;

-- ---- LIKE ------------------------------------------------------------------------------

-- Jet's pattern as a regular expression: % * any run, _ ? one character, [..] [!..]
-- classes ("[[]" is a literal "["); everything else stands for itself.
CREATE OR REPLACE FUNCTION jet_like_regex(p text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    out text := '';
    i int := 1;
    n int := char_length(p);
    c text;
    j int;
    cls text;
BEGIN
    WHILE i <= n LOOP
        c := substr(p, i, 1);
        IF c IN ('%', '*') THEN
            out := out || '.*';
        ELSIF c IN ('_', '?') THEN
            out := out || '.';
        ELSIF c = '[' THEN
            j := strpos(substr(p, i + 2), ']');
            IF j = 0 THEN RAISE EXCEPTION 'LIKE 模式中的 [ 没有配对的 ]: %', p; END IF;
            cls := substr(p, i + 1, j);
            i := i + j + 1;
            IF left(cls, 1) = '!' AND char_length(cls) > 1 THEN
                out := out || '[^' || regexp_replace(substr(cls, 2), '([\\\[\]^])', '\\\1', 'g') || ']';
            ELSE
                out := out || '[' || regexp_replace(cls, '([\\\[\]^])', '\\\1', 'g') || ']';
            END IF;
        ELSE
            out := out || regexp_replace(c, '([.^$|()\\\[\]{}+*?])', '\\\1', 'g');
        END IF;
        i := i + 1;
    END LOOP;
    RETURN '^(' || out || ')$';
END $$;

-- Jet's pattern as LIKE's: classes of one character ("[*]", "[[]") are that character,
-- other classes any one character (the regular expression then decides).
CREATE OR REPLACE FUNCTION jet_like_sql(p text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    out text := '';
    i int := 1;
    n int := char_length(p);
    c text;
    j int;
    cls text;
BEGIN
    WHILE i <= n LOOP
        c := substr(p, i, 1);
        IF c IN ('%', '*') THEN
            out := out || '%';
        ELSIF c IN ('_', '?') THEN
            out := out || '_';
        ELSIF c = '[' THEN
            j := strpos(substr(p, i + 2), ']');
            IF j = 0 THEN RAISE EXCEPTION 'LIKE 模式中的 [ 没有配对的 ]: %', p; END IF;
            cls := substr(p, i + 1, j);
            i := i + j + 1;
            IF char_length(cls) = 1 THEN
                out := out || CASE WHEN cls IN ('%', '_', '\') THEN '\' ELSE '' END || cls;
            ELSE
                out := out || '_';
            END IF;
        ELSE
            out := out || CASE WHEN c IN ('%', '_', '\') THEN '\' ELSE '' END || c;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN out;
END $$;

-- Whether LIKE's pattern says it all (no class of several characters).
CREATE OR REPLACE FUNCTION jet_like_plain(p text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    i int := 1;
    n int := char_length(p);
    j int;
BEGIN
    WHILE i <= n LOOP
        IF substr(p, i, 1) = '[' THEN
            j := strpos(substr(p, i + 2), ']');
            IF j = 0 OR j > 1 THEN RETURN false; END IF;
            i := i + j + 1;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN true;
END $$;

-- The server's own ILIKE; the regular expression only where a class needs it. With the
-- pattern known when the statement is planned both helpers fold away.
CREATE OR REPLACE FUNCTION jet_like(v text, p text) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT v ILIKE jet_like_sql(p) AND (jet_like_plain(p) OR v ~* jet_like_regex(p)) $$;

-- Every character of a text and every pair of neighbouring ones: an index over them finds
-- the texts that hold a fragment of one or two characters, which trigrams cannot.
CREATE OR REPLACE FUNCTION jet_text_grams(v text) RETURNS text[] LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT ARRAY(SELECT DISTINCT substr(v, i, k) FROM generate_series(1, char_length(v)) i, generate_series(1, 2) k
                 WHERE i + k - 1 <= char_length(v)) $$;

-- What every lower-cased text matching Jet's pattern holds of jet_text_grams: each literal
-- run of the pattern (one character, or a pair). NULL when a run is longer (trigrams find
-- those), when there is none, and when every run is held by so many keys (a fifth or more,
-- as the statistics of the members' key index say) that reading the narrow key table is
-- quicker: the planner would otherwise test each key's characters row by row. Declared
-- immutable so that it folds when the statement is planned; the statistics only choose
-- between two conditions that find the same rows.
CREATE OR REPLACE FUNCTION jet_like_grams(p text) RETURNS text[] LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    s text := lower(jet_like_sql(p));
    n int := char_length(s);
    i int := 1;
    c text;
    run text := '';
    grams text[] := '{}';
    common text[];
    freqs real[];
    at int;
BEGIN
    WHILE i <= n + 1 LOOP
        c := CASE WHEN i <= n THEN substr(s, i, 1) ELSE '%' END;
        IF c IN ('%', '_') THEN
            IF char_length(run) > 2 THEN RETURN NULL; END IF;
            IF run <> '' THEN grams := grams || run; END IF;
            run := '';
        ELSE
            IF c = '\' AND i < n THEN
                i := i + 1;
                c := substr(s, i, 1);
            END IF;
            run := run || c;
        END IF;
        i := i + 1;
    END LOOP;
    IF cardinality(grams) = 0 THEN RETURN NULL; END IF;
    SELECT st.most_common_elems::text::text[], st.most_common_elem_freqs INTO common, freqs
      FROM pg_stats st WHERE st.schemaname = current_schema() AND st.tablename = 'ix_membersearch_grams' LIMIT 1;
    IF common IS NULL THEN RETURN grams; END IF;
    FOREACH run IN ARRAY grams LOOP
        at := array_position(common, run);
        IF at IS NULL OR freqs[at] < 0.2 THEN RETURN grams; END IF;
    END LOOP;
    RETURN NULL;
END $$;

-- The same on a column that holds lower-cased text only: plain LIKE on the lower-cased
-- pattern means the same and takes the column's trigram index; a pattern of shorter runs
-- takes the index of its characters and pairs instead. With the pattern known when the
-- statement is planned the condition that does not apply folds away.
CREATE OR REPLACE FUNCTION jet_like_lower(v text, p text) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
    SELECT v LIKE lower(jet_like_sql(p)) AND (jet_like_plain(p) OR v ~* jet_like_regex(p))
           AND (jet_like_grams(p) IS NULL OR jet_text_grams(v) @> jet_like_grams(p)) $$;

-- ---- ordering against a text that is no moment -----------------------------------------

-- A column compared with a literal text the server cannot read as the column's type, as
-- the file compares them: numbers by value when the text is a number (else before it),
-- moments as their 'yyyy-MM-dd HH:mm:ss' text, texts without case. -1, 0 or 1.
CREATE OR REPLACE FUNCTION jet_compare(a anyelement, b text) RETURNS int LANGUAGE plpgsql IMMUTABLE STRICT AS $$
DECLARE
    t regtype := pg_typeof(a);
    n float8;
    x text;
BEGIN
    IF t IN ('smallint'::regtype, 'integer'::regtype, 'bigint'::regtype, 'real'::regtype,
             'double precision'::regtype, 'numeric'::regtype) THEN
        n := jet_num(b);
        IF n IS NULL THEN RETURN -1; END IF;
        RETURN sign(a::float8 - n)::int;
    END IF;
    IF t = 'timestamp without time zone'::regtype THEN
        x := to_char(a::timestamp, 'YYYY-MM-DD HH24:MI:SS');
    ELSE
        x := lower(a::text);
        b := lower(b);
    END IF;
    RETURN CASE WHEN x < b THEN -1 WHEN x > b THEN 1 ELSE 0 END;
END $$;
