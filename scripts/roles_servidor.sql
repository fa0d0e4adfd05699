-- Los permisos mínimos de retefuente en la base de datos de una empresa en un
-- servidor PostgreSQL: tres roles de grupo, sin inicio de sesión, a los que
-- se agregan los usuarios de la nómina. Lo corre el dueño de las tablas (el
-- rol que hizo `retefuente init` o `demo`), después de init, en la base de
-- datos de la empresa:
--
--   psql "postgresql://admin@servidor/nomina" -v ON_ERROR_STOP=1 -f scripts/roles_servidor.sql
--   psql ... -c "CREATE ROLE ana LOGIN IN ROLE retefuente_liquidador"
--
--   retefuente_consulta    solo lee: verificar, revisar, historial, traza, y
--                          copiar desde el servidor a un archivo
--   retefuente_liquidador  lo de consulta, y run (directa y --borrador) y
--                          descartar
--   retefuente_aprobador   lo de consulta, y aprobar y descartar
--
-- Los nombres de los roles se pueden cambiar con -v consulta=NOMBRE
-- -v liquidador=NOMBRE -v aprobador=NOMBRE. Los roles son del servidor
-- entero y los permisos de esta base de datos: con otra empresa en otra base
-- de datos, corra el script también allí. Se puede correr otra vez: crea lo
-- que falta y vuelve a dar los mismos permisos. init, demo, import, uvt y
-- copiar hacia el servidor los hace el dueño de las tablas (docs/datos.md,
-- "En un servidor PostgreSQL").

\if :{?consulta}
\else
\set consulta retefuente_consulta
\endif
\if :{?liquidador}
\else
\set liquidador retefuente_liquidador
\endif
\if :{?aprobador}
\else
\set aprobador retefuente_aprobador
\endif

BEGIN;

SELECT format('CREATE ROLE %I NOLOGIN', r) FROM unnest(ARRAY[:'consulta', :'liquidador', :'aprobador']) AS r
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = r) \gexec

SELECT format('GRANT CONNECT ON DATABASE %I TO %I, %I, %I', current_database(), :'consulta', :'liquidador',
              :'aprobador') \gexec
GRANT USAGE ON SCHEMA public TO :"consulta", :"liquidador", :"aprobador";

-- Consulta: leer toda la empresa y el registro de sus corridas.
GRANT SELECT ON EMP, PRF, VSY, TNM, CPT, PARAMETROS, ESSO, TIM, AGRUPACIONES, MOVIMIENTOS, VARIABLES, EMV, RRU,
  CORRIDAS, RESULTADOS TO :"consulta";
GRANT :"consulta" TO :"liquidador", :"aprobador";

-- Liquidador: una corrida escribe el porcentaje y el procedimiento de cada
-- empleado, la variable del deducible de salud, la traza, y el registro de
-- la corrida (una fila de CORRIDAS, una de RESULTADOS por empleado). Un
-- borrador escribe solo la traza y el registro.
GRANT UPDATE (PORC_RETENCION, Procedimto) ON EMP TO :"liquidador";
GRANT INSERT (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO), UPDATE (VALOR, CENTRO_COSTO) ON EMV TO :"liquidador";
GRANT INSERT (TEXTO, CORRIDA, EMPLEADO), UPDATE (CORRIDA) ON RRU TO :"liquidador";
GRANT INSERT ON CORRIDAS, RESULTADOS TO :"liquidador";
-- Cada columna de CORRIDAS menos las de la aprobación.
SELECT format('GRANT UPDATE (%s) ON CORRIDAS TO %I', string_agg(quote_ident(attname), ', ' ORDER BY attnum),
              :'liquidador')
  FROM pg_attribute
 WHERE attrelid = 'corridas'::regclass AND attnum > 0 AND NOT attisdropped
   AND attname NOT IN ('fila', 'aprobo', 'aprobada', 'aplicados') \gexec

-- Aprobador: aplicar un borrador escribe lo que la corrida directa habría
-- escrito en EMP y EMV, y marca la corrida aprobada (quién, cuándo, cuántos).
GRANT UPDATE (PORC_RETENCION, Procedimto) ON EMP TO :"aprobador";
GRANT INSERT (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO), UPDATE (VALOR, CENTRO_COSTO) ON EMV TO :"aprobador";
GRANT UPDATE (ESTADO, APROBO, APROBADA, APLICADOS) ON CORRIDAS TO :"aprobador";

COMMIT;
