-- The types and functions every Vardel database on a PostgreSQL server holds, created before its
-- tables. The statements of the system reach them through the translator (database/tsql): text
-- columns are vtext (ASCII case and trailing blanks ignored when compared, SQL Server's LIKE),
-- datetime columns vdatetime (local time text "yyyy-MM-dd HH:mm:ss.zzz"), and the ms_* functions
-- behave as the embedded engine's functions of the same names.

-- vtext: stored as text; compared through ms_key, the GB18030 bytes of the text with ASCII letters
-- in lower case and trailing blanks removed (the order of the embedded engine's collation).
-- The comparison functions are plain SQL that the planner inlines, so "carno = 'x'" becomes
-- "ms_key(carno) = ms_key('x')" and finds the indexes on ms_key(column). vtext has no operator
-- class of its own: sorting and grouping by a bare vtext use text's byte order (the translator
-- sorts text columns by ms_key).
CREATE TYPE vtext;
CREATE FUNCTION vtext_in(cstring) RETURNS vtext AS 'textin' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vtext_out(vtext) RETURNS cstring AS 'textout' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vtext_recv(internal) RETURNS vtext AS 'textrecv' LANGUAGE internal STABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vtext_send(vtext) RETURNS bytea AS 'textsend' LANGUAGE internal STABLE STRICT PARALLEL SAFE;
CREATE TYPE vtext (INPUT = vtext_in, OUTPUT = vtext_out, RECEIVE = vtext_recv, SEND = vtext_send,
    INTERNALLENGTH = VARIABLE, STORAGE = extended, CATEGORY = 'S', PREFERRED = false, COLLATABLE = true);
CREATE CAST (vtext AS text) WITHOUT FUNCTION AS IMPLICIT;
CREATE CAST (vtext AS varchar) WITHOUT FUNCTION AS IMPLICIT;
CREATE CAST (text AS vtext) WITHOUT FUNCTION AS ASSIGNMENT;
CREATE CAST (varchar AS vtext) WITHOUT FUNCTION AS ASSIGNMENT;

-- vdatetime: the stored text of a datetime. Its canonical form sorts as time does, so it borrows
-- text's operators (byte order: the database's collation is C).
CREATE TYPE vdatetime;
CREATE FUNCTION vdatetime_in(cstring) RETURNS vdatetime AS 'textin' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vdatetime_out(vdatetime) RETURNS cstring AS 'textout' LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vdatetime_recv(internal) RETURNS vdatetime AS 'textrecv' LANGUAGE internal STABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vdatetime_send(vdatetime) RETURNS bytea AS 'textsend' LANGUAGE internal STABLE STRICT PARALLEL SAFE;
CREATE TYPE vdatetime (INPUT = vdatetime_in, OUTPUT = vdatetime_out, RECEIVE = vdatetime_recv,
    SEND = vdatetime_send, INTERNALLENGTH = VARIABLE, STORAGE = extended, CATEGORY = 'S',
    PREFERRED = false, COLLATABLE = true);
CREATE CAST (vdatetime AS text) WITHOUT FUNCTION AS IMPLICIT;
CREATE CAST (vdatetime AS varchar) WITHOUT FUNCTION AS IMPLICIT;
CREATE CAST (vdatetime AS vtext) WITHOUT FUNCTION AS IMPLICIT;

CREATE FUNCTION ms_key(text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN convert_to(translate(rtrim($1, ' '), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz'),
                      'GB18030');

-- One character of a LIKE pattern as a regular expression atom.
CREATE FUNCTION ms_regex_char(c text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN CASE WHEN c ~ '^[[:alnum:]]$' OR ascii(c) > 127 THEN c ELSE '\' || c END;

-- SQL Server's LIKE pattern ("%", "_", "[abc]", "[a-z]", "[^a]") as an anchored regular
-- expression; the callers match it without regard to letter case.
CREATE FUNCTION ms_like_regex(pattern text) RETURNS text LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    out text := '^';
    i int := 1;
    n int := length(pattern);
    c text;
    close int;
    k int;
BEGIN
    WHILE i <= n LOOP
        c := substr(pattern, i, 1);
        IF c = '%' THEN
            out := out || '.*';
        ELSIF c = '_' THEN
            out := out || '.';
        ELSIF c = '[' AND strpos(substr(pattern, i + 2), ']') > 0 THEN
            close := i + 1 + strpos(substr(pattern, i + 2), ']');
            out := out || '[';
            k := i + 1;
            IF substr(pattern, k, 1) = '^' AND k + 1 < close THEN
                out := out || '^';
                k := k + 1;
            END IF;
            WHILE k < close LOOP
                IF k + 2 < close AND substr(pattern, k + 1, 1) = '-' THEN
                    out := out || ms_regex_char(substr(pattern, k, 1)) || '-' || ms_regex_char(substr(pattern, k + 2, 1));
                    k := k + 3;
                ELSE
                    out := out || ms_regex_char(substr(pattern, k, 1));
                    k := k + 1;
                END IF;
            END LOOP;
            out := out || ']';
            i := close;
        ELSE
            out := out || ms_regex_char(c);
        END IF;
        i := i + 1;
    END LOOP;
    RETURN out || '$';
END $$;

DO $$
DECLARE
    pair text[];
    -- operator, function, body, commutator, negator, restriction and join selectivity
    ops text[][] := ARRAY[['=', 'vtext_eq', 'ms_key($1) = ms_key($2)', '=', '<>', 'eqsel', 'eqjoinsel'],
                          ['<>', 'vtext_ne', 'ms_key($1) <> ms_key($2)', '<>', '=', 'neqsel', 'neqjoinsel'],
                          ['<', 'vtext_lt', 'ms_key($1) < ms_key($2)', '>', '>=', 'scalarltsel', 'scalarltjoinsel'],
                          ['<=', 'vtext_le', 'ms_key($1) <= ms_key($2)', '>=', '>', 'scalarlesel', 'scalarlejoinsel'],
                          ['>', 'vtext_gt', 'ms_key($1) > ms_key($2)', '<', '<=', 'scalargtsel', 'scalargtjoinsel'],
                          ['>=', 'vtext_ge', 'ms_key($1) >= ms_key($2)', '<=', '<', 'scalargesel', 'scalargejoinsel'],
                          ['~~', 'vtext_like', '$1 ~* ms_like_regex($2)', NULL, '!~~', 'likesel', 'likejoinsel'],
                          ['!~~', 'vtext_notlike', 'NOT ($1 ~* ms_like_regex($2))', NULL, '~~', 'nlikesel',
                           'nlikejoinsel']];
    sides text[][] := ARRAY[['vtext', 'vtext'], ['vtext', 'text'], ['text', 'vtext']];
    i int;
BEGIN
    FOREACH pair SLICE 1 IN ARRAY sides LOOP
        FOR i IN 1 .. array_length(ops, 1) LOOP
            EXECUTE format('CREATE FUNCTION %s(%s, %s) RETURNS bool LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE '
                           'RETURN %s', ops[i][2], pair[1], pair[2], ops[i][3]);
            EXECUTE format('CREATE OPERATOR %s (LEFTARG = %s, RIGHTARG = %s, FUNCTION = %s, %s NEGATOR = %s, '
                           'RESTRICT = %s, JOIN = %s)', ops[i][1], pair[1], pair[2], ops[i][2],
                           CASE WHEN ops[i][4] IS NULL THEN '' ELSE 'COMMUTATOR = ' || ops[i][4] || ',' END,
                           ops[i][5], ops[i][6], ops[i][7]);
        END LOOP;
    END LOOP;
END $$;

-- Datetimes: read as the embedded engine reads them ("yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd",
-- "yyyy.MM.dd", "yyyyMMdd", optionally followed by " " or "T" and "HH:mm[:ss[.fff]]"), within
-- 1753-01-01 .. 9999-12-31; NULL when the text is no datetime.
CREATE FUNCTION ms_parse_datetime(t text) RETURNS vdatetime LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    m text[];
    y int; mo int; d int; h int := 0; mi int := 0; s int := 0; ms int := 0;
    day date;
BEGIN
    m := regexp_match(t, '^[ \t\r\n]*(\d{4})(?:([-/.])(\d{1,2})\2(\d{1,2})|(\d{2})(\d{2}))'
                         '(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?)?[ \t\r\n]*$');
    IF m IS NULL THEN
        RETURN NULL;
    END IF;
    y := m[1]::int;
    mo := coalesce(m[3], m[5])::int;
    d := coalesce(m[4], m[6])::int;
    IF y < 1753 OR mo < 1 OR mo > 12 OR d < 1 OR d > 31 THEN
        RETURN NULL;
    END IF;
    BEGIN
        day := make_date(y, mo, d);
    EXCEPTION WHEN others THEN
        RETURN NULL;
    END;
    IF m[7] IS NOT NULL THEN
        h := m[7]::int;
        mi := m[8]::int;
        s := coalesce(m[9], '0')::int;
        ms := coalesce(rpad(left(m[10], 3), 3, '0'), '0')::int;
    END IF;
    IF h > 23 OR mi > 59 OR s > 59 THEN
        RETURN NULL;
    END IF;
    RETURN (to_char(day, 'YYYY-MM-DD') || ' ' || lpad(h::text, 2, '0') || ':' || lpad(mi::text, 2, '0') || ':'
            || lpad(s::text, 2, '0') || '.' || lpad(ms::text, 3, '0'))::vdatetime;
END $$;

-- The value a datetime column stores: blank text is 1900-01-01, anything else not a datetime fails
-- with SQL Server's conversion error.
CREATE FUNCTION ms_datetime(t text) RETURNS vdatetime LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    r vdatetime;
BEGIN
    IF btrim(t) = '' THEN
        RETURN '1900-01-01 00:00:00.000'::vdatetime;
    END IF;
    r := ms_parse_datetime(t);
    IF r IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22007',
            MESSAGE = format('Conversion failed when converting date and/or time from character string ''%s''.', t);
    END IF;
    RETURN r;
END $$;
CREATE FUNCTION ms_datetime(v numeric) RETURNS vdatetime LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = '22007', MESSAGE = format(
        'Conversion of the value %s to datetime is not supported; write the date as text ''yyyy-MM-dd''.', v);
END $$;
CREATE FUNCTION ms_datetime(v double precision) RETURNS vdatetime LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN ms_datetime(v::numeric);

-- int: whole numbers within 32 bits; text must hold a whole number (blank text is 0).
CREATE FUNCTION ms_int_overflow() RETURNS int LANGUAGE plpgsql VOLATILE PARALLEL SAFE AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = '22003',
        MESSAGE = 'Arithmetic overflow error converting expression to data type int.';
END $$;
CREATE FUNCTION ms_int(v numeric) RETURNS int LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN CASE WHEN trunc(v) BETWEEN -2147483648 AND 2147483647 THEN trunc(v)::int ELSE ms_int_overflow() END;
CREATE FUNCTION ms_int(v bigint) RETURNS int LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN CASE WHEN v BETWEEN -2147483648 AND 2147483647 THEN v::int ELSE ms_int_overflow() END;
CREATE FUNCTION ms_int(v int) RETURNS int LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN v;
CREATE FUNCTION ms_int(v double precision) RETURNS int LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN ms_int(trunc(v)::numeric);
CREATE FUNCTION ms_int(t text) RETURNS int LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
    IF btrim(t, E' \t\r\n') = '' THEN
        RETURN 0;
    END IF;
    IF t !~ '^[ \t\r\n]*[-+]?[0-9]+[ \t\r\n]*$' THEN
        RAISE EXCEPTION USING ERRCODE = '22018',
            MESSAGE = format('Conversion failed when converting the varchar value ''%s'' to data type int.', t);
    END IF;
    RETURN ms_int(btrim(t, E' \t\r\n')::numeric);
END $$;
CREATE FUNCTION ms_bigint(t text) RETURNS bigint LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
    IF btrim(t, E' \t\r\n') = '' THEN
        RETURN 0;
    END IF;
    IF t !~ '^[ \t\r\n]*[-+]?[0-9]+[ \t\r\n]*$' THEN
        RAISE EXCEPTION USING ERRCODE = '22018',
            MESSAGE = format('Conversion failed when converting the varchar value ''%s'' to data type bigint.', t);
    END IF;
    RETURN btrim(t, E' \t\r\n')::bigint;
EXCEPTION WHEN numeric_value_out_of_range THEN
    RAISE EXCEPTION USING ERRCODE = '22003',
        MESSAGE = 'Arithmetic overflow error converting expression to data type bigint.';
END $$;
CREATE FUNCTION ms_bigint(v numeric) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN trunc(v)::bigint;
CREATE FUNCTION ms_bigint(v double precision) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN trunc(v)::bigint;

-- decimal(18,2): two decimals rounded half away from zero, at most 16 integer digits; stored as a
-- double precision, as the embedded engine stores a REAL (so that its text is the same).
CREATE FUNCTION ms_decimal(v numeric) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
    IF abs(round(v, 2)) >= 10000000000000000 THEN
        RAISE EXCEPTION USING ERRCODE = '22003',
            MESSAGE = 'Arithmetic overflow error converting numeric to data type numeric.';
    END IF;
    RETURN round(v, 2)::double precision;
END $$;
CREATE FUNCTION ms_decimal(v bigint) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN ms_decimal(v::numeric);
CREATE FUNCTION ms_decimal(v int) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN ms_decimal(v::numeric);
CREATE FUNCTION ms_decimal(v double precision) RETURNS double precision LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN ms_decimal(v::text::numeric);
CREATE FUNCTION ms_decimal(t text) RETURNS double precision LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
BEGIN
    IF t !~ '^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)$' THEN
        RAISE EXCEPTION USING ERRCODE = '22018', MESSAGE = 'Error converting data type varchar to numeric.';
    END IF;
    RETURN ms_decimal(t::numeric);
END $$;

-- convert(char(n), value[, style]): styles 120/20 (to the second), 121/21 (to the millisecond) and
-- 23 (the date) format a datetime; any value is then cut to n characters.
CREATE FUNCTION ms_convert_text(n int, t text, style int DEFAULT NULL) RETURNS vtext LANGUAGE plpgsql
    IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    dt vdatetime;
BEGIN
    IF t IS NULL THEN
        RETURN NULL;
    END IF;
    IF style IS NOT NULL THEN
        IF style NOT IN (20, 120, 21, 121, 23) THEN
            RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = format('convert(): style %s is not supported', style);
        END IF;
        dt := ms_parse_datetime(t);
        IF dt IS NOT NULL THEN
            t := left(dt::text, CASE WHEN style = 23 THEN 10 WHEN style IN (20, 120) THEN 19 ELSE 23 END);
        END IF;
    END IF;
    RETURN left(t, n)::vtext;
END $$;
CREATE FUNCTION ms_convert_text(n int, v numeric, style int DEFAULT NULL) RETURNS vtext LANGUAGE sql
    IMMUTABLE PARALLEL SAFE RETURN ms_convert_text(n, trim_scale(v)::text, style);
CREATE FUNCTION ms_convert_text(n int, v double precision, style int DEFAULT NULL) RETURNS vtext LANGUAGE sql
    IMMUTABLE PARALLEL SAFE RETURN ms_convert_text(n, v::text, style);

CREATE FUNCTION ms_len(t text) RETURNS int LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN length(rtrim(t, ' '));

-- "+": two texts concatenate, numbers add.
CREATE FUNCTION ms_add(a text, b text) RETURNS vtext LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN (a || b)::vtext;
CREATE FUNCTION ms_add(a int, b int) RETURNS int LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
    RETURN ms_int(a::bigint + b::bigint);
CREATE FUNCTION ms_add(a bigint, b bigint) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN a + b;
CREATE FUNCTION ms_add(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN a + b;
CREATE FUNCTION ms_add(a double precision, b double precision) RETURNS double precision LANGUAGE sql
    IMMUTABLE STRICT PARALLEL SAFE RETURN a + b;

-- dateadd(part, n, date) with SQL Server's month-end clamping.
CREATE FUNCTION dateadd(part text, n bigint, t text) RETURNS vdatetime LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    dt vdatetime;
    ts timestamp(3);
    p text := lower(btrim(part));
BEGIN
    IF part IS NULL OR n IS NULL OR t IS NULL THEN
        RETURN NULL;
    END IF;
    dt := ms_parse_datetime(t);
    IF dt IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22007',
            MESSAGE = format('Conversion failed when converting date and/or time from character string ''%s''.', t);
    END IF;
    IF n < -2147483648 OR n > 2147483647 THEN
        PERFORM ms_int_overflow();
    END IF;
    ts := dt::text::timestamp(3);
    BEGIN
        ts := CASE
            WHEN p IN ('year', 'yy', 'yyyy') THEN ts + make_interval(years => n::int)
            WHEN p IN ('quarter', 'qq', 'q') THEN ts + make_interval(months => (n * 3)::int)
            WHEN p IN ('month', 'mm', 'm') THEN ts + make_interval(months => n::int)
            WHEN p IN ('dayofyear', 'dy', 'y', 'day', 'dd', 'd', 'weekday', 'dw', 'w') THEN ts + make_interval(days => n::int)
            WHEN p IN ('week', 'wk', 'ww') THEN ts + make_interval(days => (n * 7)::int)
            WHEN p IN ('hour', 'hh') THEN ts + n * interval '1 hour'
            WHEN p IN ('minute', 'mi', 'n') THEN ts + n * interval '1 minute'
            WHEN p IN ('second', 'ss', 's') THEN ts + n * interval '1 second'
            WHEN p IN ('millisecond', 'ms') THEN ts + n * interval '1 millisecond'
        END;
    EXCEPTION WHEN datetime_field_overflow OR numeric_value_out_of_range THEN
        ts := 'infinity';
    END;
    IF ts IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = '22023', MESSAGE = format('''%s'' is not a recognized dateadd option.', part);
    END IF;
    IF ts < '1753-01-01' OR ts >= '10000-01-01' THEN
        RAISE EXCEPTION USING ERRCODE = '22008', MESSAGE = 'Adding a value to a ''datetime'' column caused an overflow.';
    END IF;
    RETURN to_char(ts, 'YYYY-MM-DD HH24:MI:SS.MS')::vdatetime;
END $$;
